/*
 * Teaches the asset registry to build animation graphs from JSON documents and registers the
 * animation types once per process. A load strips the type tag, hands the document to the graph
 * parser with two callbacks, one reading other JSON assets by path and one filling behaviour
 * fields, and turns an exception into a load error.
 */
#include "engine/animation/animation_types.hpp"

#include <nlohmann/json.hpp>

#include "engine/animation/animator.hpp"
#include "engine/animation/curve.hpp"
#include "engine/data/assets.hpp"

namespace engine {

using nlohmann::json;

void register_controller_loader(Assets& assets) {
  assets.register_loader<AnimationGraph>([](const AssetLoadContext& ctx) -> LoadResult<std::shared_ptr<const void>> {
    if (!ctx.json()) return ctx.error("", "an animator controller is a JSON asset");
    json doc = *ctx.json();
    doc.erase("type");
    ControllerLoadOptions options;
    // Capturing the load context by reference is enough here only because the parser reads its
    // source documents during this load.
    options.source = [&ctx](std::string_view path) -> json {
      auto r = ctx.read_json(path);
      if (!r) throw std::runtime_error(r.error().message());
      json family = std::move(r.value());
      if (family.is_object()) family.erase("type");
      return family;
    };
    // Behaviours are made again for every animator that binds the controller, after this load.
    Assets* owner = &ctx.assets();
    // This callback outlives the load, so it copies the path and file and builds its own context
    // on each call.
    options.fields = [owner, path = std::string(ctx.path()), file = ctx.file()](
                         const TypeInfo& type, void* self, const json& fields, const std::string& where) {
      const AssetLoadContext c(*owner, path, type_of<AnimationGraph>(), nullptr, file);
      auto r = c.read_fields(type, self, fields, where);
      if (!r) throw std::runtime_error(r.error().message());
    };
    try {
      return std::static_pointer_cast<const void>(AnimationGraph::parse(doc, std::string(ctx.path()), options));
    } catch (const std::exception& e) {
      return ctx.error("", e.what());
    }
  });
}

void register_animation_types() {
  (void)type_of<Animator>();
  (void)type_of<AnimationGraph>();
  (void)type_of<StateBehaviour>();
  (void)type_of<Curve>();
  (void)type_of<CurveKey>();
  // A function-local static is initialised once, so repeated calls do not add the loader again.
  static const bool registered = (register_controller_loader(assets()), true);
  (void)registered;
}

}  // namespace engine
