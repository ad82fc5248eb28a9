#pragma once
// The build menu of the home base: the category buttons, the piece list of one category with the
// stock left of each kind, and the base of both kinds of button.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/building.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"

namespace engine {
class Animator;
class Node;
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace Home {

struct GroupData;

// What the home code calls the building kit's piece, mode and state.
using BuildPiece = engine::Piece;
using PlacementMode = engine::BuildMode;
using PieceState = engine::PieceState;

// The stock of a kind: pieces left to place, "Home_Pieces_" + id, 1 for a kind never bought.
int PieceStock(int pieceId);
void SetPieceStock(int pieceId, int stock);

class UISlot : public engine::Component {
  ZEVO_COMPONENT(UISlot, engine::Component)
  static void describe(engine::TypeBuilder<UISlot>& t);

  int index = -1;
  engine::Handle<engine::UiButton> button;
  bool selected = false;

  void on_create() override;
  void on_start() override;

  bool IsSelected() const { return selected; }
  void Hide();
  virtual void SelectSlot() {}
  virtual void UnselectSlot() {}
  virtual void ClickSlot();
  virtual void OnClick();

 private:
  engine::Connection click_;
};

class CategoryPanel;

class CategorySlot : public UISlot {
  ZEVO_COMPONENT(CategorySlot, UISlot)
  static void describe(engine::TypeBuilder<CategorySlot>& t);

  engine::AssetRef<GroupData> group;
  engine::Handle<engine::UiImage> icon;
  engine::Handle<engine::UiImage> highlight;
  bool IsInit = false;

  void on_start() override;
  void on_enable() override;

  void SetSlot(const engine::AssetRef<GroupData>& g);
  void SelectSlot() override;
  void UnselectSlot() override;
  void ClickSlot() override;

 private:
  // The categories whose pieces the menu lists as soon as it opens.
  bool OpensAtOnce() const;
};

class CategoryPanel : public engine::Component {
  ZEVO_COMPONENT(CategoryPanel, engine::Component)
  static void describe(engine::TypeBuilder<CategoryPanel>& t);

  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::UiText> GoldText;
  std::vector<engine::Handle<CategorySlot>> slots;

  void on_enable() override;
  void on_disable() override;

  void SetCoin();
  void CancelSelection();
  void Show(bool instant);
  void Hide();

 private:
  engine::Connection coin_changed_;
};

// Registered as "HomeItemSlot": the player's inventory has a slot type of the plain name.
class ItemSlot : public UISlot {
 public:
  using Super = UISlot;
  static constexpr std::string_view kTypeName = "HomeItemSlot";
  const ::engine::TypeInfo& type() const override { return ::engine::type_of<ItemSlot>(); }
  template <class>
  friend std::uint32_t engine::detail::step_bits_of();

 public:
  static void describe(engine::TypeBuilder<ItemSlot>& t);

  engine::Handle<engine::UiImage> icon;
  engine::Handle<engine::UiImage> highlight;
  engine::Handle<engine::UiText> value;
  engine::Handle<engine::UiText> title;
  int quantity = 0;
  engine::Handle<engine::Animator> animator;
  // The kind this slot places (a copy of its registry entry), none for an empty slot.
  std::optional<engine::PieceKind> item;

  void on_start() override;

  void SetSlot(const engine::PieceKind* piece, int qty, bool isSelected);
  void SetSlotCustom(std::shared_ptr<const engine::UiSprite> sprite, const std::string& text, int qty, bool isSelected);
  void AnimateGain();
  void ShowTitle();
  void SelectSlot() override;
  void UnselectSlot() override;
  void ClickSlot() override;
  const engine::PieceKind* GetPiece() const { return item ? &*item : nullptr; }
  void RefreshQuantity(int n);

 private:
  void ShowValue(bool shown);
};

class ItemPanel : public engine::Component {
  ZEVO_COMPONENT(ItemPanel, engine::Component)
  static void describe(engine::TypeBuilder<ItemPanel>& t);

  std::vector<engine::Handle<ItemSlot>> ItemList;
  engine::AssetRef<engine::PieceRegistry> registry;

  void Show(const GroupData& group);
  void CancelSelection();
};

}  // namespace Home
