/*
 * Keeps nodes for reuse instead of making and destroying them each time. spawn takes a parked
 * instance, makes one through the sub-pool's factory or, at a FIFO limit, recycles the oldest;
 * despawn parks it again, inactive. An instance is booked both in its sub-pool's spawned_ or
 * despawned_ list and in the pool's instances_ map, and the two must change together. Other code
 * may destroy instances, so prune has to run before the lists are relied on. on_frame carries out
 * delayed despawns, then culls surplus parked instances. PoolRegistry finds a world's pools by
 * name.
 */
#include "engine/kits/pool.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

namespace {

// One factory maker shared by all pools, built on first use. create_sub_pool reads it once, so
// setting it later does not reach sub-pools that already exist.
std::function<NodeFactory(std::string_view)>& template_factory() {
  static std::function<NodeFactory(std::string_view)> f;
  return f;
}

// Index 5 with generation 2 becomes 0x0000000500000002, so a new node that reuses an index does
// not match the old node's entry.
std::uint64_t key_of(ObjectId id) { return (static_cast<std::uint64_t>(id.index) << 32) | id.generation; }

}  // namespace

void SubPoolSettings::describe(TypeBuilder<SubPoolSettings>& t) {
  // The content name "template" maps to template_path.
  t.field("name", &SubPoolSettings::name)
      .field("template", &SubPoolSettings::template_path)
      .field("preload", &SubPoolSettings::preload)
      .field("limit", &SubPoolSettings::limit)
      .field("limit_fifo", &SubPoolSettings::limit_fifo)
      .field("cull", &SubPoolSettings::cull)
      .field("cull_above", &SubPoolSettings::cull_above)
      .field("cull_delay", &SubPoolSettings::cull_delay)
      .field("cull_per_pass", &SubPoolSettings::cull_per_pass);
}

// --- SubPool ---------------------------------------------------------------------------------------------------

SubPool::SubPool(Pool& pool, SubPoolSettings settings, NodeFactory factory)
    : pool_(pool), settings_(std::move(settings)), id_(settings_.name), factory_(std::move(factory)) {}

void SubPool::prune() const {
  // Instances destroyed by other code leave the pool's books.
  auto dead = [&](const Handle<Node>& h) {
    if (h) return false;
    // The node is gone, but its handle still holds the id, which is enough to find the map entry.
    pool_.instances_.erase(key_of(h.id()));
    return true;
  };
  std::erase_if(spawned_, dead);
  std::erase_if(despawned_, dead);
}

int SubPool::spawned_count() const {
  prune();
  return static_cast<int>(spawned_.size());
}

int SubPool::despawned_count() const {
  prune();
  return static_cast<int>(despawned_.size());
}

void SubPool::preload(int count) {
  // count is a total to reach, not a number to add: with 3 instances present, preload(10) makes 7.
  while (total_count() < count) {
    Node* n = pool_.make_instance(*this, pool_.transform().position(), Quat::identity(), nullptr);
    // A failed factory would leave the count unchanged and the loop endless.
    if (!n) return;
    n->transform().set_parent(&pool_.transform(), false);
    despawned_.push_back(n);
  }
}

// --- Pool ------------------------------------------------------------------------------------------------------

void Pool::describe(TypeBuilder<Pool>& t) { t.field("pool_name", &Pool::pool_name_).field("sub_pools", &Pool::sub_pools); }

Pool::Pool() = default;
Pool::~Pool() = default;

void Pool::set_template_factory(std::function<NodeFactory(std::string_view path)> make) {
  template_factory() = std::move(make);
}

Pool* Pool::find(std::string_view name) {
  World* w = World::current();
  return w ? find(*w, Name(name)) : nullptr;
}

Pool* Pool::find(World& world, Name name) {
  // A world without a registry has had no pool created in it, so the answer is null.
  PoolRegistry* r = world.system<PoolRegistry>();
  return r ? r->find(name) : nullptr;
}

std::uint64_t Pool::key(const Node* n) { return key_of(n->object_id()); }

void Pool::on_create() {
  if (pool_name_.empty()) pool_name_ = node().name();
  // The registered name is kept apart from pool_name_, so on_destroy removes the same entry even
  // if pool_name_ has changed.
  registered_ = Name(pool_name_);
  world().ensure_system<PoolRegistry>().add(registered_, this);
  for (const SubPoolSettings& s : sub_pools) create_sub_pool(s);
}

void Pool::on_destroy() {
  if (PoolRegistry* r = world().system<PoolRegistry>()) r->remove(registered_, this);
  // Spawned instances stay in the scene as ordinary nodes; parked ones go with the pool's node.
  instances_.clear();
  pending_.clear();
}

Node* Pool::parking() {
  // Made on first need, and made again if the node has been destroyed.
  if (Node* p = parking_.get()) return p;
  Node* p = world().create_node("Parking", &node());
  p->set_active(false);
  parking_ = p;
  return p;
}

SubPool* Pool::create_sub_pool(SubPoolSettings settings, NodeFactory factory) {
  if (settings.name.empty()) {
    // Without a name, the last part of the path serves: "effects/spark" becomes "spark", and a
    // path without a slash is used whole.
    const std::size_t slash = settings.template_path.find_last_of('/');
    settings.name = slash == std::string::npos ? settings.template_path : settings.template_path.substr(slash + 1);
  }
  if (settings.name.empty()) {
    log_warning("pool '{}': a sub-pool needs a name or a template path", pool_name_);
    return nullptr;
  }
  // Names are unique within a pool. For a known name the existing sub-pool is returned and the new
  // settings and factory are ignored.
  if (SubPool* existing = sub_pool(Name(settings.name))) return existing;
  if (!factory && !settings.template_path.empty()) {
    if (const auto& make = template_factory()) factory = make(settings.template_path);
  }
  if (!factory) log_warning("pool '{}': sub-pool '{}' has no way to make instances", pool_name_, settings.name);
  // Read before settings is moved from in the next statement.
  const int preload = settings.preload;
  // Held by pointer so that a sub-pool keeps its address when the vector grows; Instance::sub and
  // callers keep that address.
  sub_pools_.push_back(std::unique_ptr<SubPool>(new SubPool(*this, std::move(settings), std::move(factory))));
  SubPool* sub = sub_pools_.back().get();
  if (preload > 0) sub->preload(preload);
  return sub;
}

SubPool* Pool::sub_pool(Name name) const {
  for (const auto& s : sub_pools_) {
    if (s->id_ == name) return s.get();
  }
  return nullptr;
}

Node* Pool::make_instance(SubPool& sub, Vec3 position, Quat rotation, Node*) {
  if (!sub.factory_) {
    log_warning_once("pool-no-factory:" + pool_name_ + "/" + sub.name(),
                     fmt::format("pool '{}': cannot make '{}': no factory", pool_name_, sub.name()));
    return nullptr;
  }
  // Made under an inactive parent, the instance stays dormant (no creation or enabling step) until
  // its spawn activates it.
  Node* n = sub.factory_(position, rotation, parking());
  if (!n) {
    log_warning("pool '{}': the factory of '{}' made nothing", pool_name_, sub.name());
    return nullptr;
  }
  // Covers a factory that returns an active node or ignores the parent it was given.
  n->set_active(false);
  if (n->transform().parent() != &parking()->transform()) n->transform().set_parent(&parking()->transform(), true);
  // Booked as not spawned with generation 0; the first spawn raises it to 1.
  instances_[key(n)] = Instance{&sub, 0, false};
  return n;
}

Node* Pool::spawn(Name name, Vec3 position, Quat rotation, Node* parent) {
  SubPool* sub = sub_pool(name);
  if (!sub) {
    log_warning_once("pool-no-sub:" + pool_name_ + "/" + name.str(),
                     fmt::format("pool '{}': no sub-pool '{}'", pool_name_, name.str()));
    return nullptr;
  }
  return spawn(*sub, position, rotation, parent);
}

Node* Pool::spawn(SubPool& sub, Vec3 position, Quat rotation, Node* parent) {
  sub.prune();
  // A UI parent lays itself out on demand; bring it up to date so a place given in world space (a
  // screen point for a damage number or a toast) lands where the parent stands now.
  if (const UiRect* layer = parent ? parent->get_component<UiRect>() : nullptr) layer->refresh();
  Node* n = nullptr;
  // The most recently parked instance is reused first, while cull takes from the front, so the
  // longest idle ones are destroyed.
  if (!sub.despawned_.empty()) {
    n = sub.despawned_.back().get();
    sub.despawned_.pop_back();
  } else if (sub.settings_.limit > 0 && sub.total_count() >= sub.settings_.limit) {
    if (!sub.settings_.limit_fifo || sub.spawned_.empty()) {
      log_warning_once("pool-limit:" + pool_name_ + "/" + sub.name(),
                       fmt::format("pool '{}': '{}' is at its limit of {}", pool_name_, sub.name(), sub.settings_.limit));
      return nullptr;
    }
    // spawned_ is in spawn order, so its front is the oldest. With a limit of 5 and 5 spawned, the
    // sixth spawn despawns the first and takes it over.
    Node* oldest = sub.spawned_.front().get();
    despawn(oldest);
    sub.prune();
    if (sub.despawned_.empty()) return nullptr;  // its disabling step took it away
    n = sub.despawned_.back().get();
    sub.despawned_.pop_back();
  } else {
    n = make_instance(sub, position, rotation, parent);
    if (!n) return nullptr;
  }
  Instance& info = instances_[key(n)];
  info.sub = &sub;
  info.spawned = true;
  // A new generation makes delayed despawns requested for an earlier spawn of this node invalid.
  ++info.generation;
  sub.spawned_.push_back(n);
  Transform& t = n->transform();
  t.set_parent(parent ? &parent->transform() : &transform(), false);
  // Set after the parent change, so the given place holds under the new parent.
  t.set_position_and_rotation(position, rotation);
  // Comes last: enabling steps find the node placed and booked as spawned, so they may even
  // despawn it.
  n->set_active(true);  // the enabling step of every spawn
  return n;
}

void Pool::park(Node* n, Instance& info) {
  SubPool& sub = *info.sub;
  info.spawned = false;
  std::erase_if(sub.spawned_, [&](const Handle<Node>& h) { return h.get() == n; });
  // The books are changed before the node is deactivated, so a disabling step that despawns it
  // again is refused and does not park it twice.
  sub.despawned_.push_back(n);
  n->set_active(false);
  n->transform().set_parent(&transform(), true);
  schedule_cull(sub);
}

bool Pool::despawn(Node* instance) {
  if (!instance) return false;
  auto it = instances_.find(key(instance));
  if (it == instances_.end() || !it->second.spawned) {
    log_warning("pool '{}': '{}' is not a spawned instance of this pool", pool_name_, instance->name());
    return false;
  }
  park(instance, it->second);
  return true;
}

bool Pool::despawn(Node* instance, double seconds) {
  if (seconds <= 0.0) return despawn(instance);
  if (!instance) return false;
  auto it = instances_.find(key(instance));
  if (it == instances_.end() || !it->second.spawned) {
    log_warning("pool '{}': '{}' is not a spawned instance of this pool", pool_name_, instance->name());
    return false;
  }
  // The generation ties the request to this spawn. If generation 1 is to end at 5 s but is
  // despawned at 2 s and spawned again at 3 s as generation 2, the request at 5 s does nothing.
  pending_.push_back({instance, it->second.generation, world().time().time + seconds});
  return true;
}

bool Pool::is_spawned(const Node* instance) const {
  if (!instance) return false;
  auto it = instances_.find(key(instance));
  return it != instances_.end() && it->second.spawned;
}

// Answers for parked instances too, unlike is_spawned.
SubPool* Pool::sub_pool_of(const Node* instance) const {
  if (!instance) return nullptr;
  auto it = instances_.find(key(instance));
  return it != instances_.end() ? it->second.sub : nullptr;
}

void Pool::schedule_cull(SubPool& sub) {
  const SubPoolSettings& s = sub.settings_;
  // A negative next_cull_ means no pass is planned. A planned pass is not pushed back by further
  // despawns, so steady traffic cannot postpone it forever.
  if (!s.cull || sub.next_cull_ >= 0.0) return;
  if (sub.total_count() > s.cull_above && !sub.despawned_.empty()) sub.next_cull_ = world().time().time + s.cull_delay;
}

void Pool::cull(SubPool& sub, double now) {
  const SubPoolSettings& s = sub.settings_;
  sub.prune();
  int removed = 0;
  // Spawned instances are left alone. With cull_above 10, cull_per_pass 3, cull_delay 60 and 14
  // instances, 4 of them parked, a pass at 160 s leaves 11 and plans the next for 220 s, which
  // removes one more and stops at 10.
  while (removed < s.cull_per_pass && sub.total_count() > s.cull_above && !sub.despawned_.empty()) {
    Node* n = sub.despawned_.front().get();
    sub.despawned_.erase(sub.despawned_.begin());
    // The key comes from the node, so the entry is erased before the node is destroyed.
    instances_.erase(key(n));
    world().destroy(n);
    ++removed;
  }
  sub.next_cull_ = (sub.total_count() > s.cull_above && !sub.despawned_.empty()) ? now + s.cull_delay : -1.0;
}

void Pool::on_frame() {
  const double now = world().time().time;
  if (!pending_.empty()) {
    // Taken out first: a despawn's disabling steps may ask for more delayed despawns.
    due_.clear();
    std::erase_if(pending_, [&](const PendingDespawn& p) {
      if (p.due > now) return false;
      due_.push_back(p);
      return true;
    });
    for (const PendingDespawn& p : due_) {
      Node* n = p.node.get();
      if (!n) continue;
      auto it = instances_.find(key(n));
      // Only the spawn the request was made for: a later spawn of the same instance keeps running.
      if (it == instances_.end() || !it->second.spawned || it->second.generation != p.generation) continue;
      // Parks directly, since the checks despawn would make have just been done.
      park(n, it->second);
    }
  }
  for (const auto& sub : sub_pools_) {
    if (sub->next_cull_ >= 0.0 && now >= sub->next_cull_) cull(*sub, now);
  }
}

// --- PoolRegistry ----------------------------------------------------------------------------------------------

Pool* PoolRegistry::find(Name name) const {
  auto it = pools_.find(name);
  return it != pools_.end() ? it->second.get() : nullptr;
}

void PoolRegistry::add(Name name, Pool* pool) {
  if (Pool* old = find(name); old && old != pool) {
    log_warning("pool '{}' made again; the newer one answers to the name", name.str());
  }
  // The older pool keeps working but is no longer found by name, and does not get the name back
  // when the newer one goes.
  pools_[name] = pool;
}

void PoolRegistry::remove(Name name, Pool* pool) {
  auto it = pools_.find(name);
  // An older pool that is destroyed after a newer one took its name must not erase the newer one's
  // entry. Entries whose pool is gone are erased as well.
  if (it != pools_.end() && (it->second.get() == pool || !it->second)) pools_.erase(it);
}

}  // namespace engine
