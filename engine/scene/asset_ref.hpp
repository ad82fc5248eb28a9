#pragma once
// A reference from content to an asset by its path ("Dinos/Carn", "SceneData/SceneData3"). The data
// layer resolves it when the owning object is loaded; an empty path is no reference.

#include <memory>
#include <string>

namespace engine {

template <class T>
struct AssetRef {
  std::string path;
  std::shared_ptr<const T> asset;

  const T* get() const { return asset.get(); }
  const T* operator->() const { return asset.get(); }
  const T& operator*() const { return *asset; }
  explicit operator bool() const { return asset != nullptr; }
};

}  // namespace engine
