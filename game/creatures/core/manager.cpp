/*
 * Keeps the scene's creature and dead lists free of null and repeated entries, and prepares the
 * tree mask and terrain data. Both lists go through the same two helpers, which compare a stored
 * handle with a node pointer and scan linearly, so a call costs time in proportion to the list's
 * length. The terrain is looked up at creation and, if none was active yet, once more at start.
 */
#include "game/creatures/core/manager.hpp"

#include <algorithm>

namespace {

using NodeList = std::vector<engine::Handle<engine::Node>>;

bool contains(const NodeList& list, const engine::Node* node) {
  return std::any_of(list.begin(), list.end(), [node](const engine::Handle<engine::Node>& h) { return h == node; });
}

// Keeps the order of the others: first-match searches over the list depend on it.
void erase_one(NodeList& list, const engine::Node* node) {
  auto it = std::find_if(list.begin(), list.end(), [node](const engine::Handle<engine::Node>& h) { return h == node; });
  if (it != list.end()) list.erase(it);
}

}  // namespace

void Manager::describe(engine::TypeBuilder<Manager>& t) {
  t.field("IsPause", &Manager::IsPause);
  t.field("UseIK", &Manager::UseIK);
  t.field("RealtimeGame", &Manager::RealtimeGame);
  t.field("TimeAfterDead", &Manager::TimeAfterDead);
  t.field("MaxSlope", &Manager::MaxSlope);
  t.field("UseRaycast", &Manager::UseRaycast);
  t.field("HaveWater", &Manager::HaveWater);
  t.field("waterLayer", &Manager::waterLayer);
  t.field("treeLayer", &Manager::treeLayer);
  t.field("WaterAlt", &Manager::WaterAlt);
  t.field("blood", &Manager::blood);
  t.field("tres", &Manager::tres);
  t.field("TreeAddSize", &Manager::TreeAddSize);
  t.field("environmentState", &Manager::environmentState);
}

void Manager::on_create() {
  // Turns the layer number into a mask in place, so 9 becomes 512. It must run once per instance,
  // because a second pass would shift by the mask.
  treeLayer = 1 << treeLayer;
  TakeTerrain();
}

void Manager::on_start() {
  // A scene may enable its terrain after the camera; by the start step the whole scene is live.
  if (!T) TakeTerrain();
}

void Manager::TakeTerrain() {
  engine::Terrain* terrain = engine::Terrain::active();
  if (!terrain) return;
  // Reached only with an active terrain, so a failed lookup leaves T empty and on_start can try
  // again. tpos is a snapshot that does not follow a terrain moved later.
  T = terrain;
  tdata = terrain;
  tpos = terrain->position();
}

void Manager::AddCreature(engine::Node* creature) {
  if (!creature || contains(creaturesList, creature)) return;
  creaturesList.emplace_back(creature);
}

void Manager::RemoveCreature(engine::Node* creature) { erase_one(creaturesList, creature); }

void Manager::AddDead(engine::Node* creature) {
  if (!creature || contains(deadList, creature)) return;
  deadList.emplace_back(creature);
}

void Manager::RemoveDead(engine::Node* creature) { erase_one(deadList, creature); }

bool Manager::HasCreature(const engine::Node* creature) const { return creature && contains(creaturesList, creature); }

bool Manager::HasDead(const engine::Node* creature) const { return creature && contains(deadList, creature); }
