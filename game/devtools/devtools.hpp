#pragma once
// The developer test tools: components for test scenes that act on their own inspector values.

// Registers the tool types for content and marks them for the in-window inspector.
void register_devtools_types();
