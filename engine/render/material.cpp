/*
 * Keeps a material's properties in short lists searched by name, one list per value type.
 * Described data first lands in separate content fields, and absorb_content() merges it into those
 * lists. The colour, float, vector and keyword accessors call absorb() before they use the lists;
 * the texture accessors do not, as no content field holds textures. ShaderGlobals uses the same
 * list helpers for one shared set of textures and keywords.
 */
#include "engine/render/material.hpp"

#include <algorithm>

namespace engine {

namespace {

// Returns a pointer into the list, or null if the name is absent. It is valid only until the list
// next changes, since adding an entry may move the storage.
template <class V>
V* find_property(std::vector<Material::Property<V>>& list, Name name) {
  for (auto& p : list) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}
template <class V>
const V* find_property(const std::vector<Material::Property<V>>& list, Name name) {
  for (const auto& p : list) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}
// Replaces the value in place or appends a new entry, so a name occurs once per list: setting the
// same colour twice leaves one entry with the second value.
template <class V>
void put_property(std::vector<Material::Property<V>>& list, Name name, V value) {
  if (V* v = find_property(list, name)) {
    *v = std::move(value);
  } else {
    list.push_back({name, std::move(value)});
  }
}

// Keywords are a set, not a count: after enabling one twice, a single disable turns it off.
void add_keyword(std::vector<Name>& list, Name k) {
  if (std::find(list.begin(), list.end(), k) == list.end()) list.push_back(k);
}
void remove_keyword(std::vector<Name>& list, Name k) { list.erase(std::remove(list.begin(), list.end(), k), list.end()); }

}  // namespace

void MaterialColorValue::describe(TypeBuilder<MaterialColorValue>& t) {
  t.field("name", &MaterialColorValue::name).field("value", &MaterialColorValue::value);
}
void MaterialFloatValue::describe(TypeBuilder<MaterialFloatValue>& t) {
  t.field("name", &MaterialFloatValue::name).field("value", &MaterialFloatValue::value);
}
void MaterialVectorValue::describe(TypeBuilder<MaterialVectorValue>& t) {
  t.field("name", &MaterialVectorValue::name).field("value", &MaterialVectorValue::value);
}

// The registered names lead to the content fields rather than the live ones, so values written
// through them take effect only once they are absorbed.
void Material::describe(TypeBuilder<Material>& t) {
  t.field("shader", &Material::content_shader)
      .field("shader_level", &Material::content_shader_level)
      .field("render_queue", &Material::content_render_queue)
      .field("colors", &Material::content_colors)
      .field("floats", &Material::content_floats)
      .field("vectors", &Material::content_vectors)
      .field("keywords", &Material::content_keywords);
}

Material::Material(std::string name, std::string shader) : name_(std::move(name)), shader_(std::move(shader)) {}

// Goes through assignment so that the source's pending content is merged here too.
Material::Material(const Material& other) { *this = other; }

Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  // Only the live fields are copied below, so content still pending in the source would be missing
  // from the copy without this.
  other.absorb();
  name_ = other.name_;
  shader_ = other.shader_;
  shader_level_ = other.shader_level_;
  render_queue_ = other.render_queue_;
  colors_ = other.colors_;
  floats_ = other.floats_;
  vectors_ = other.vectors_;
  // Texture entries are shared pointers: both materials refer to the same textures afterwards.
  textures_ = other.textures_;
  keywords_ = other.keywords_;
  // The target's own pending content is dropped, or a later merge would overwrite the values just
  // copied.
  content_shader.clear();
  content_shader_level = content_render_queue = -1;
  content_colors.clear();
  content_floats.clear();
  content_vectors.clear();
  content_keywords.clear();
  version_ = other.version_ + 1;
  return *this;
}

// Const, so that getters can trigger the merge. An empty shader name or a negative number means
// not given and keeps the current value, while 0 is taken as a real level or queue. Content values
// replace live ones of the same name, and if the content repeats a name the last one wins;
// keywords are only added, never removed.
void Material::absorb_content() const {
  if (!content_shader.empty()) shader_ = std::move(content_shader);
  content_shader.clear();
  if (content_shader_level >= 0) shader_level_ = content_shader_level;
  if (content_render_queue >= 0) render_queue_ = content_render_queue;
  content_shader_level = content_render_queue = -1;
  for (auto& c : content_colors) put_property(colors_, engine::Name(c.name), c.value);
  for (auto& f : content_floats) put_property(floats_, engine::Name(f.name), f.value);
  for (auto& v : content_vectors) put_property(vectors_, engine::Name(v.name), v.value);
  for (auto& k : content_keywords) add_keyword(keywords_, engine::Name(k));
  // Emptied so that the same content is not merged again, which would undo values set in the
  // meantime.
  content_colors.clear();
  content_floats.clear();
  content_vectors.clear();
  content_keywords.clear();
  ++version_;
}

Name Material::main_color_name() {
  static const Name k("_Color");
  return k;
}
Name Material::main_texture_name() {
  static const Name k("_BaseTexture");
  return k;
}

// Pending content is merged first; if it came later it would replace the colour set here.
void Material::set_color(Name property, Color c) {
  absorb();
  put_property(colors_, property, c);
  touch();
}
// A missing colour reads as white, which leaves whatever it multiplies unchanged; has_color()
// tells a missing entry from a stored white.
Color Material::color(Name property) const {
  absorb();
  const Color* c = find_property(colors_, property);
  return c ? *c : Color::white();
}
bool Material::has_color(Name property) const {
  absorb();
  return find_property(colors_, property) != nullptr;
}

void Material::set_float(Name property, float v) {
  absorb();
  put_property(floats_, property, v);
  touch();
}
// A missing float reads as 0, so use has_float() where a stored 0 matters.
float Material::get_float(Name property) const {
  absorb();
  const float* f = find_property(floats_, property);
  return f ? *f : 0.0f;
}
bool Material::has_float(Name property) const {
  absorb();
  return find_property(floats_, property) != nullptr;
}

void Material::set_vector(Name property, Vec4 v) {
  absorb();
  put_property(vectors_, property, v);
  touch();
}
Vec4 Material::vector(Name property) const {
  absorb();
  const Vec4* v = find_property(vectors_, property);
  return v ? *v : Vec4::zero();
}
bool Material::has_vector(Name property) const {
  absorb();
  return find_property(vectors_, property) != nullptr;
}

// A null texture is stored as an entry, so has_texture() then returns true while texture() returns
// null.
void Material::set_texture(Name property, std::shared_ptr<Texture> t) {
  put_property(textures_, property, std::move(t));
  touch();
}
std::shared_ptr<Texture> Material::texture(Name property) const {
  const auto* t = find_property(textures_, property);
  return t ? *t : nullptr;
}
bool Material::has_texture(Name property) const { return find_property(textures_, property) != nullptr; }

void Material::enable_keyword(Name keyword) {
  absorb();
  add_keyword(keywords_, keyword);
  touch();
}
void Material::disable_keyword(Name keyword) {
  absorb();
  remove_keyword(keywords_, keyword);
  touch();
}
bool Material::is_keyword_enabled(Name keyword) const {
  absorb();
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Created on first use and shared by all callers; access to its lists is not locked.
ShaderGlobals& ShaderGlobals::instance() {
  static ShaderGlobals g;
  return g;
}
void ShaderGlobals::set_texture(Name property, std::shared_ptr<Texture> t) {
  // Unlike on a material, null removes the entry here, so no null textures remain in the list.
  if (!t) {
    std::erase_if(textures_, [&](const auto& p) { return p.name == property; });
    return;
  }
  put_property(textures_, property, std::move(t));
}
std::shared_ptr<Texture> ShaderGlobals::texture(Name property) const {
  const auto* t = find_property(textures_, property);
  return t ? *t : nullptr;
}
void ShaderGlobals::enable_keyword(Name keyword) { add_keyword(keywords_, keyword); }
void ShaderGlobals::disable_keyword(Name keyword) { remove_keyword(keywords_, keyword); }
bool ShaderGlobals::is_keyword_enabled(Name keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}
void ShaderGlobals::reset() {
  textures_.clear();
  keywords_.clear();
  maximum_shader_level = -1;
}

}  // namespace engine
