#pragma once
// Materials: a shader name with named colour, float and texture properties and shader keywords.
//
// Properties are addressed by Name; resolve the names once (static const Name k("_Color1")) and use
// the Name overloads on hot paths. The string overloads intern on every call and are for set-up code.
// A read of a property that was never set gives the type's default (white, 0, zero, null), never an
// error.
//
// Content describes a material as a record (assets such as "HomeMaterials/..." load into one):
//   {"shader": "Creature", "shader_level": 300, "colors": [{"name": "_Color1", "Value": [1, 0, 0, 1]}],
//    "floats": [{"name": "_Trans5", "Value": 0}], "keywords": ["WATER_EDGEBLEND_ON"]}
// The lists are taken into the property tables on first use and then emptied.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class Texture;

struct MaterialColorValue {
  ZEVO_RECORD(MaterialColorValue)
  static void describe(TypeBuilder<MaterialColorValue>& t);
  std::string name;
  Color value = Color::white();
};
struct MaterialFloatValue {
  ZEVO_RECORD(MaterialFloatValue)
  static void describe(TypeBuilder<MaterialFloatValue>& t);
  std::string name;
  float value = 0.0f;
};
struct MaterialVectorValue {
  ZEVO_RECORD(MaterialVectorValue)
  static void describe(TypeBuilder<MaterialVectorValue>& t);
  std::string name;
  Vec4 value;
};

class Material {
  ZEVO_RECORD(Material)
  static void describe(TypeBuilder<Material>& t);

 public:
  Material() = default;
  explicit Material(std::string name, std::string shader = "Standard");
  // Copies every property (the copy's version goes on from the original's).
  Material(const Material& other);
  Material& operator=(const Material& other);

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& shader() const { absorb(); return shader_; }
  void set_shader(std::string shader) { shader_ = std::move(shader); touch(); }
  // The shader's level of detail: the backend falls back to a simpler variant below the level it needs.
  int shader_level() const { absorb(); return shader_level_; }
  void set_shader_level(int level) { shader_level_ = level; touch(); }
  int render_queue() const { absorb(); return render_queue_; }
  void set_render_queue(int q) { render_queue_ = q; touch(); }

  // --- colours ("_Color1".."_Color4", the main colour "_Color") ---
  static Name main_color_name();
  void set_color(Name property, Color c);
  Color color(Name property) const;
  bool has_color(Name property) const;
  void set_color(std::string_view property, Color c) { set_color(Name(property), c); }
  Color color(std::string_view property) const { return color(Name(property)); }
  Color color() const { return color(main_color_name()); }
  void set_color(Color c) { set_color(main_color_name(), c); }

  // --- floats ("_Trans5", "_Alpth5") ---
  void set_float(Name property, float v);
  float get_float(Name property) const;
  bool has_float(Name property) const;
  void set_float(std::string_view property, float v) { set_float(Name(property), v); }
  float get_float(std::string_view property) const { return get_float(Name(property)); }

  // --- vectors ("_DirectionalLightDir") ---
  void set_vector(Name property, Vec4 v);
  Vec4 vector(Name property) const;
  bool has_vector(Name property) const;
  void set_vector(std::string_view property, Vec4 v) { set_vector(Name(property), v); }
  Vec4 vector(std::string_view property) const { return vector(Name(property)); }

  // --- textures (the main texture is "_BaseTexture"; "_MainTexture" is an ordinary property) ---
  static Name main_texture_name();
  void set_texture(Name property, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> texture(Name property) const;
  bool has_texture(Name property) const;
  void set_texture(std::string_view property, std::shared_ptr<Texture> t) { set_texture(Name(property), std::move(t)); }
  std::shared_ptr<Texture> texture(std::string_view property) const { return texture(Name(property)); }
  std::shared_ptr<Texture> main_texture() const { return texture(main_texture_name()); }
  void set_main_texture(std::shared_ptr<Texture> t) { set_texture(main_texture_name(), std::move(t)); }

  // --- keywords ---
  void enable_keyword(Name keyword);
  void disable_keyword(Name keyword);
  bool is_keyword_enabled(Name keyword) const;
  void enable_keyword(std::string_view k) { enable_keyword(Name(k)); }
  void disable_keyword(std::string_view k) { disable_keyword(Name(k)); }
  bool is_keyword_enabled(std::string_view k) const { return is_keyword_enabled(Name(k)); }
  const std::vector<Name>& keywords() const { absorb(); return keywords_; }

  // Bumped by every write, so the backend re-binds only what changed.
  std::uint64_t version() const { absorb(); return version_; }

  template <class V>
  struct Property {
    Name name;
    V value;
  };
  const std::vector<Property<Color>>& colors() const { absorb(); return colors_; }
  const std::vector<Property<float>>& floats() const { absorb(); return floats_; }
  const std::vector<Property<Vec4>>& vectors() const { absorb(); return vectors_; }
  const std::vector<Property<std::shared_ptr<Texture>>>& textures() const { return textures_; }

 private:
  void touch() { ++version_; }
  // Moves what content wrote into the tables (content writes the lists directly).
  void absorb() const {
    if (!content_colors.empty() || !content_floats.empty() || !content_vectors.empty() || !content_keywords.empty() || !content_shader.empty() ||
        content_shader_level >= 0 || content_render_queue >= 0)
      absorb_content();
  }
  void absorb_content() const;

  // Content fields, emptied once taken.
  mutable std::string content_shader;
  mutable int content_shader_level = -1;
  mutable int content_render_queue = -1;
  mutable std::vector<MaterialColorValue> content_colors;
  mutable std::vector<MaterialFloatValue> content_floats;
  mutable std::vector<MaterialVectorValue> content_vectors;
  mutable std::vector<std::string> content_keywords;

  std::string name_;
  mutable std::string shader_ = "Standard";
  mutable int shader_level_ = 600;
  mutable int render_queue_ = 2000;
  // A handful of properties per material: linear search beats hashing here.
  mutable std::vector<Property<Color>> colors_;
  mutable std::vector<Property<float>> floats_;
  mutable std::vector<Property<Vec4>> vectors_;
  std::vector<Property<std::shared_ptr<Texture>>> textures_;
  mutable std::vector<Name> keywords_;
  mutable std::uint64_t version_ = 0;
};

// Shader state shared by every material: global textures and keywords.
class ShaderGlobals {
 public:
  static ShaderGlobals& instance();
  void set_texture(Name property, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> texture(Name property) const;
  void enable_keyword(Name keyword);
  void disable_keyword(Name keyword);
  bool is_keyword_enabled(Name keyword) const;
  // The highest shader level any material may use (-1: no cap).
  int maximum_shader_level = -1;
  void reset();

 private:
  std::vector<Material::Property<std::shared_ptr<Texture>>> textures_;
  std::vector<Name> keywords_;
};

}  // namespace engine
