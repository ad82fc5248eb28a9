#!/usr/bin/env bash
# Regenerates the species body templates and their skinned meshes (content/assets/Dinos/*Body.json,
# content/assets/Meshes/Dinos/*.mesh), the creature templates (content/assets/Dinos/*.json) and the
# species controllers (content/assets/Controllers/) from their descriptions under content/bodies/.
# Commit what it writes; the test_tools_bodies test fails while they differ.
# Usage: scripts/gen_bodies.sh [PRESET]   (default: dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 6 --target make_bodies
"./build/$preset/tools/make_bodies" --content content
