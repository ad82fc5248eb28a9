/*
 * Carries out term edits asked for by flags. The frame step checks the flags in a fixed order, so
 * several ticked together run one after another in the same step. A single term goes into the
 * source asset, while the skin synchronisation and the pruning work on the scene's source. Each
 * edit gives up with a warning when its source is unset.
 */
#include "game/devtools/test_edit_language.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/log.hpp"
#include "game/foundation/text_format.hpp"

namespace {

// "Skin_Rex_Red" -> "Rex": the part after the first '_' up to the next one; a term without '_' is
// its own text.
std::string ShortName(const std::string& term) {
  const auto first = term.find('_');
  if (first == std::string::npos) return term;
  const auto next = term.find('_', first + 1);
  // Without a second '_' the rest of the term is taken, so "Skin_Rex" also gives "Rex"; "Skin_"
  // gives an empty text.
  return term.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

}  // namespace

void TestEditLanguage::describe(engine::TypeBuilder<TestEditLanguage>& t) {
  t.field("IsEditSingle", &TestEditLanguage::IsEditSingle)
      .field("IsEditSkinData", &TestEditLanguage::IsEditSkinData)
      .field("IsDeleteAll", &TestEditLanguage::IsDeleteAll)
      .field("IsStartAutoTranslate", &TestEditLanguage::IsStartAutoTranslate)
      .field("SourseSceneAsset", &TestEditLanguage::SourseSceneAsset)
      .field("SourseAsset", &TestEditLanguage::SourseAsset)
      .field("DataBase", &TestEditLanguage::DataBase)
      .field("SingleTerm", &TestEditLanguage::SingleTerm)
      .field("SingleTermData", &TestEditLanguage::SingleTermData);
  t.method("SetData", &TestEditLanguage::SetData);
  t.method("SetSkinData", &TestEditLanguage::SetSkinData);
  t.method("DeleteAll", &TestEditLanguage::DeleteAll);
  t.method("StartTranslate", &TestEditLanguage::StartTranslate);
  t.method("SetOtherData", &TestEditLanguage::SetOtherData);
}

void TestEditLanguage::on_frame() {
  if (IsEditSingle) {
    IsEditSingle = false;
    SetData(SingleTerm, SingleTermData);
  }
  if (IsEditSkinData) {
    IsEditSkinData = false;
    SetSkinData();
  }
  if (IsDeleteAll) {
    IsDeleteAll = false;
    DeleteAll();
  }
  if (IsStartAutoTranslate) IsStartAutoTranslate = false;
}

void TestEditLanguage::SetData(std::string term, std::string data) {
  engine::log_info("Add Term == {}", term);
  const engine::LanguageSourceAsset* asset = SourseAsset.get();
  if (!asset) {
    engine::log_warning("TestEditLanguage: no term source asset to add {} to", term);
    return;
  }
  engine::TermSource& source = asset->edit();
  // Checked before anything is written, so a repeated add cannot replace a text that is already
  // there.
  if (source.has_term(term)) {
    engine::log_warning("Already Have == {}", term);
    return;
  }
  engine::log_info("Add Term Sucess == {}", term);
  source.add_term(term);
  source.set_first_language_text(term, std::move(data));
}

void TestEditLanguage::SetSkinData() {
  engine::LanguageSource* scene_source = SourseSceneAsset.get();
  if (!scene_source) {
    engine::log_warning("TestEditLanguage: no scene term source to synchronise");
    return;
  }
  std::vector<std::string> tags;
  // With no database the list stays empty, and the loop below then removes every term of the scene
  // source.
  if (const SkinDataBase* db = DataBase.get()) {
    for (const auto& skin : db->SkinList) {
      // A skin without a name term names no term.
      if (!skin || skin->SkinNameTerm.empty()) continue;
      // Skins may share a name term; it is kept once, so the total logged at the end counts
      // distinct terms. The list keeps the database's order, which is also the order missing terms
      // are added in.
      if (std::find(tags.begin(), tags.end(), skin->SkinNameTerm) == tags.end()) tags.push_back(skin->SkinNameTerm);
    }
  }
  engine::TermSource& source = scene_source->source;
  // Walks from the back, so a removal shifts only entries already visited. The test comes before
  // the decrement takes effect, which ends the loop at 0 instead of wrapping the unsigned index,
  // also for an empty list.
  for (std::size_t i = source.terms.size(); i-- > 0;) {
    // A copy, because the removal below destroys the entry that holds this name while the name is
    // still in use.
    const std::string term = source.terms[i].term;
    if (std::find(tags.begin(), tags.end(), term) == tags.end()) {
      engine::log_info("Removing term not in skin tags: {}", term);
      source.remove_term(term);
    }
  }
  for (const std::string& tag : tags) {
    if (source.has_term(tag)) continue;
    engine::log_info("Adding missing tag: {}", tag);
    source.add_term(tag);
    source.set_first_language_text(tag, ShortName(tag));
  }
  engine::log_info("Tag synchronization completed. Total role tags: {}", tags.size());
}

void TestEditLanguage::DeleteAll() {
  engine::LanguageSource* scene_source = SourseSceneAsset.get();
  if (!scene_source) {
    engine::log_warning("TestEditLanguage: no scene term source to prune");
    return;
  }
  engine::TermSource& source = scene_source->source;
  // Removing while walking: go over a copy of the names.
  for (const std::string& term : source.term_list()) {
    const std::vector<std::string_view> parts = split_text(term, '_');
    int number = 0;
    // The number is read from the second part: "T_21" gives 21 and is removed, "T_20" stays. A
    // term such as "Skin_Rex_Red" has "Rex" there and ends the pruning.
    if (parts.size() < 2 || !parse_int_text(parts[1], number)) {
      engine::log_error("TestEditLanguage: term \"{}\" has no whole number after '_'; pruning stopped", term);
      return;
    }
    if (number > 20) {
      engine::log_info("Removing term not in term: {}", term);
      source.remove_term(term);
    }
  }
}
