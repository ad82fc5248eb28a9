/*
 * Turns a mesh and its bone names into a flat byte string and back, and registers the loader that
 * brings such files in as assets. The loader reads the whole file into memory and passes it to
 * read_mesh_file, which compares the header's counts with the byte count before allocating, then
 * walks the sections with a Cursor and checks values as they arrive. write_mesh_file emits the
 * sections in the same order, so a layout change has to be made on both sides, along with the size
 * constants and the version.
 */
#include "engine/render/mesh_file.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/data/assets.hpp"

namespace engine {

namespace {

// Not zero-terminated, so its users pass the length 4 explicitly.
constexpr char kMagic[4] = {'Z', 'M', 'S', 'H'};
// 4 bytes of magic and four 32-bit fields: version, vertices, indices, bones.
constexpr std::uint64_t kHeaderBytes = 20;
constexpr std::uint64_t kVertexBytes = 4 * (3 + 3 + 2);  // position, normal, texture coordinate
constexpr std::uint64_t kSkinBytes = 2 * 4 + 4 * 4;      // four bone numbers and four weights
constexpr std::uint64_t kBindPoseBytes = 4 * 16;
// Weights are stored as 32-bit floats that a tool summed to 1; this leaves room for their rounding.
constexpr float kWeightSumTolerance = 1e-3f;

// Shifting the low byte out first fixes the order in the file whatever the machine's own is: 258
// becomes the bytes 2, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFFu));
  out.push_back(static_cast<char>(v >> 8));
}
void put_f32(std::string& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

// Reads forward through bytes whose size was checked beforehand.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t left() const { return bytes_.size() - at_; }
  std::uint8_t u8() { return static_cast<std::uint8_t>(bytes_[at_++]); }
  std::uint16_t u16() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (static_cast<std::uint16_t>(u8()) << 8));
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
  float f32() { return std::bit_cast<float>(u32()); }
  // n must not exceed left(): substr would shorten the view, but at_ would still move by n and
  // left() would wrap to a huge number. The view borrows the caller's bytes and lasts only as long
  // as they do.
  std::string_view take(std::size_t n) {
    const std::string_view s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void MeshFile::describe(TypeBuilder<MeshFile>& t) {
  (void)t;
  // "Meshes/Dinos/Carn" is the binary file assets/Meshes/Dinos/Carn.mesh, shared (as every asset)
  // by everything that names it.
  assets().register_loader<MeshFile>([](const AssetLoadContext& ctx) -> LoadResult<std::shared_ptr<const void>> {
    const std::string label = "assets/" + std::string(ctx.path()) + ".mesh";
    if (ctx.json()) return ctx.error("", "a mesh is a binary file, " + label + ", not a JSON asset");
    std::ifstream in(ctx.content_file(label), std::ios::binary);
    if (!in) return LoadError{label, "", "cannot read the file"};
    std::ostringstream bytes;
    // An empty file leaves an empty view, which read_mesh_file refuses as too short for a header.
    bytes << in.rdbuf();
    std::string why;
    std::shared_ptr<MeshFile> file = read_mesh_file(bytes.view(), why);
    if (!file) return LoadError{label, "", why};
    // The format stores no mesh name, so the asset path takes its place.
    file->mesh->name = std::string(ctx.path());
    return std::static_pointer_cast<const void>(std::shared_ptr<const MeshFile>(std::move(file)));
  });
}

std::string write_mesh_file(const Mesh& mesh, std::span<const std::string> bone_names) {
  std::string out;
  const std::size_t v = mesh.vertices.size();
  // The bone names alone decide this: a mesh with skin data but no names is written as a rigid
  // one.
  const bool skinned = !bone_names.empty();
  out.append(kMagic, 4);
  put_u32(out, kMeshFileVersion);
  put_u32(out, static_cast<std::uint32_t>(v));
  put_u32(out, static_cast<std::uint32_t>(mesh.indices.size()));
  put_u32(out, static_cast<std::uint32_t>(bone_names.size()));
  for (const Vec3& p : mesh.vertices) {
    put_f32(out, p.x);
    put_f32(out, p.y);
    put_f32(out, p.z);
  }
  for (std::size_t i = 0; i < v; ++i) {
    // The reader derives section lengths from the vertex count, so missing normals are padded with
    // zeros; leaving them out would shift everything after them. Texture coordinates are treated
    // the same way.
    const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3::zero();
    put_f32(out, n.x);
    put_f32(out, n.y);
    put_f32(out, n.z);
  }
  for (std::size_t i = 0; i < v; ++i) {
    const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2::zero();
    put_f32(out, uv.x);
    put_f32(out, uv.y);
  }
  for (const std::uint32_t i : mesh.indices) put_u32(out, i);
  // The bone count of 0 in the header already tells the reader that nothing follows the indices.
  if (!skinned) return out;
  for (std::size_t i = 0; i < v; ++i) {
    const BoneWeights w = i < mesh.skin.size() ? mesh.skin[i] : BoneWeights{};
    for (const std::uint16_t b : w.bone) put_u16(out, b);
    for (const float f : w.weight) put_f32(out, f);
  }
  for (std::size_t b = 0; b < bone_names.size(); ++b) {
    const Mat4 m = b < mesh.bind_poses.size() ? mesh.bind_poses[b] : Mat4::identity();
    for (const float f : m.m) put_f32(out, f);
  }
  for (const std::string& name : bone_names) {
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(name.size())));
    out.append(name);
  }
  return out;
}

std::shared_ptr<MeshFile> read_mesh_file(std::string_view bytes, std::string& error) {
  // Sets the reason and yields null in one step; on success error is left as it was.
  const auto refuse = [&error](std::string why) {
    error = std::move(why);
    return std::shared_ptr<MeshFile>();
  };
  // Has to come first, because memcmp and the header reads do not check the length themselves.
  if (bytes.size() < kHeaderBytes) return refuse(fmt::format("{} bytes is too short for a mesh file header", bytes.size()));
  if (std::memcmp(bytes.data(), kMagic, 4) != 0) return refuse("not a mesh file (no \"ZMSH\" at the start)");
  Cursor in(bytes);
  in.take(4);
  const std::uint32_t version = in.u32();
  if (version != kMeshFileVersion)
    return refuse(fmt::format("mesh file version {}, this build reads version {}", version, kMeshFileVersion));
  // The declarators are initialised from left to right, so the counts are read in file order. They
  // are held in 64 bits so that the products below cannot wrap.
  const std::uint64_t v = in.u32(), i = in.u32(), b = in.u32();
  if (i % 3 != 0) return refuse(fmt::format("{} indices is not a whole number of triangles", i));
  // Bone numbers run from 0 to 65535, so 65536 bones is the largest count accepted.
  if (b > 65536) return refuse(fmt::format("{} bones, more than 16-bit bone numbers can name", b));
  // Every count against the bytes there are, before anything is read or allocated (names take at
  // least two bytes each: a length and one character).
  const std::uint64_t needed = v * kVertexBytes + i * 4 + (b > 0 ? v * kSkinBytes : 0) + b * (kBindPoseBytes + 2);
  if (needed > in.left())
    return refuse(fmt::format("{} vertices, {} indices and {} bones need at least {} bytes after the header, the file has {}",
                              v, i, b, needed, in.left()));

  auto file = std::make_shared<MeshFile>();
  auto mesh = std::make_shared<Mesh>();
  const auto finite3 = [](Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  mesh->vertices.resize(v);
  for (std::uint64_t k = 0; k < v; ++k) {
    Vec3& p = mesh->vertices[k];
    p.x = in.f32(), p.y = in.f32(), p.z = in.f32();
    if (!finite3(p)) return refuse(fmt::format("vertex {} has a position that is not a finite number", k));
  }
  mesh->normals.resize(v);
  for (std::uint64_t k = 0; k < v; ++k) {
    Vec3& n = mesh->normals[k];
    n.x = in.f32(), n.y = in.f32(), n.z = in.f32();
    if (!finite3(n)) return refuse(fmt::format("vertex {} has a normal that is not a finite number", k));
  }
  mesh->uvs.resize(v);
  for (std::uint64_t k = 0; k < v; ++k) {
    Vec2& uv = mesh->uvs[k];
    uv.x = in.f32(), uv.y = in.f32();
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
      return refuse(fmt::format("vertex {} has a texture coordinate that is not a finite number", k));
  }
  mesh->indices.resize(i);
  for (std::uint64_t k = 0; k < i; ++k) {
    const std::uint32_t index = in.u32();
    // With no vertices no index can pass, so a file without vertices must also have no indices.
    if (index >= v) return refuse(fmt::format("index {} is {}, beyond the {} vertices", k, index, v));
    mesh->indices[k] = index;
  }
  if (b > 0) {
    mesh->skin.resize(v);
    for (std::uint64_t k = 0; k < v; ++k) {
      BoneWeights& w = mesh->skin[k];
      for (std::uint16_t& bone : w.bone) {
        bone = in.u16();
        // Applies to all four slots, so even a slot of weight 0 has to name an existing bone.
        if (bone >= b) return refuse(fmt::format("vertex {} is weighted to bone {}, beyond the {} bones", k, bone, b));
      }
      float sum = 0;
      for (float& f : w.weight) {
        f = in.f32();
        // Comparisons with NaN are false, so the range test alone would let it through.
        if (!std::isfinite(f) || f < 0 || f > 1)
          return refuse(fmt::format("vertex {} has a bone weight that is not a number in 0..1", k));
        sum += f;
      }
      // A sum of 0.9995 passes and one of 0.998 is refused.
      if (std::fabs(sum - 1.0f) > kWeightSumTolerance)
        return refuse(fmt::format("the bone weights of vertex {} sum to {}, not 1", k, sum));
    }
    mesh->bind_poses.resize(b);
    for (std::uint64_t k = 0; k < b; ++k) {
      for (float& f : mesh->bind_poses[k].m) {
        f = in.f32();
        if (!std::isfinite(f)) return refuse(fmt::format("the bind pose of bone {} is not finite", k));
      }
    }
    // Holds views into the input bytes, which stay valid throughout the call; bone_names gets
    // copies that outlive it.
    std::set<std::string_view> seen;
    for (std::uint64_t k = 0; k < b; ++k) {
      // The size check above counted only the shortest possible names, so longer ones can still
      // run past the end and each read is tested again.
      if (in.left() < 1) return refuse(fmt::format("the file ends before the name of bone {}", k));
      const std::uint8_t length = in.u8();
      if (length == 0) return refuse(fmt::format("bone {} has an empty name", k));
      if (in.left() < length) return refuse(fmt::format("the file ends inside the name of bone {}", k));
      const std::string_view name = in.take(length);
      if (!seen.insert(name).second) return refuse(fmt::format("two bones are named '{}'", name));
      file->bone_names.emplace_back(name);
    }
  }
  // Everything the counts announced has been read by now, so leftover bytes mean that the counts
  // and the contents disagree.
  if (in.left() != 0) return refuse(fmt::format("{} bytes after the end of the mesh", in.left()));
  // The file carries no bounds, so they are computed from the positions just read.
  mesh->mark_modified();
  file->mesh = std::move(mesh);
  return file;
}

}  // namespace engine
