#pragma once
// Localisation by terms: every user-facing text is a term ("UIPrompt_NoAds") with a translation per
// language, looked up in the current language when it is shown.
//
// Tables are content: JSON or CSV files (content/assets/Localization/ by default), any number of
// them, merged in load order (a later file's translation of a term wins).
//   JSON: {"languages": ["English", {"name": "Chinese", "code": "zh"}],
//          "terms": {"UIPrompt_NoAds": ["No video ready", "..."],            // by language order
//                    "Button_WatchAd": {"English": "Watch{[COUNT]}", "zh": "..."}}}  // by name or code
//   CSV:  a header row "Key,English,Chinese [zh]" (optional "Type" and "Desc" columns are skipped;
//         a code may follow a name in brackets), then one row per term; fields may be quoted ("a,b",
//         "" for a quote) and quoted fields may span lines. An empty cell is no translation; in JSON
//         null is none and "" an empty one.
// A term may lack a language (missing there) or have an empty translation; lookups tell the two
// apart, because callers fall back to their own words for either.
//
// Parameters: "{[NAME]}" in a translation is replaced by the value a parameter source gives for
// NAME (a component's own parameters first, then the global sources in the order added); a name
// nobody knows stays as written.
//
// UiLocalize, on a UI node, shows the translation of its term in the node's text (or, on an image,
// the sprite whose asset path the translation names) when it becomes active and whenever the
// language changes. Before showing, it substitutes parameters and runs its modify-translation
// bindings and hook, which may rewrite the text (Localization::modifying() is the text being
// modified). A missing term leaves the node as it was (logged once per term).
//
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_binding.hpp"

namespace engine {

struct UiSprite;

enum class TermStatus { Found, Empty, Missing };

struct Translation {
  TermStatus status = TermStatus::Missing;
  std::string text;
  // Found and not empty.
  bool usable() const { return status == TermStatus::Found; }
};

struct Language {
  std::string name;  // "English"
  std::string code;  // "en"; may be empty
};

class Localization {
 public:
  using ParameterSource = std::function<bool(std::string_view name, std::string& value)>;
  using SpriteResolver = std::function<std::shared_ptr<const UiSprite>(std::string_view path)>;

  // The process-wide tables.
  static Localization& instance();
  // Tables, languages, parameter sources and the sprite resolver back to nothing (tests). Listeners
  // of language_changed stay.
  void reset();

  // --- tables ---
  // A .json or .csv file; false (logged with the reason) when it cannot be read or parsed.
  bool load_file(const std::filesystem::path& file);
  // Every .json and .csv file of a folder, in name order; returns how many loaded.
  int load_folder(const std::filesystem::path& folder);
  // The tables of a folder under the content root's assets (content/assets/<folder>).
  int load_content(std::string_view folder = "Localization");
  bool load_json_text(std::string_view text, std::string_view source = "json");
  bool load_csv_text(std::string_view text, std::string_view source = "csv");
  // One translation by hand; adds the language (by name) when it is new.
  void set_translation(std::string_view term, std::string_view language, std::string text);
  void clear();

  // --- languages ---
  const std::vector<Language>& languages() const { return languages_; }
  // By name or code; false (nothing changes) when no table has that language. The first language
  // loaded becomes current when none was chosen.
  bool set_language(std::string_view name_or_code);
  const std::string& language() const;
  const std::string& language_code() const;
  int language_index() const { return current_; }
  // Raised after the current language changed.
  Event<> language_changed;

  // --- lookups ---
  Translation lookup(std::string_view term) const;
  Translation lookup(std::string_view term, std::string_view language) const;
  // The translation, or empty when missing or empty.
  std::string translate(std::string_view term) const;
  // False when the term is missing or its translation empty (out is left alone then).
  bool try_translate(std::string_view term, std::string& out) const;
  // The translation with parameters substituted, or `fallback` when missing or empty.
  std::string translate_or(std::string_view term, std::string_view fallback) const;
  bool has_term(std::string_view term) const;
  std::size_t term_count() const { return terms_.size(); }

  // --- parameters ---
  int add_parameter_source(ParameterSource source);
  void remove_parameter_source(int id);
  // Replaces every {[NAME]} that `local` (when given) or a global source knows.
  void apply_parameters(std::string& text, const ParameterSource* local = nullptr) const;

  // --- hooks ---
  // The translation a modify-translation callback may rewrite; null outside one.
  static std::string* modifying();
  // How UiLocalize finds sprites by path (default: the asset registry).
  void set_sprite_resolver(SpriteResolver resolver) { sprite_resolver_ = std::move(resolver); }
  std::shared_ptr<const UiSprite> resolve_sprite(std::string_view path) const;

 private:
  friend class UiLocalize;
  int language_slot(std::string_view name_or_code) const;
  Translation lookup_slot(std::string_view term, int slot) const;
  int add_language(std::string name, std::string code);

  std::vector<Language> languages_;
  int current_ = -1;
  // Per term, a translation per language slot; `present` tells missing from empty.
  struct Entry {
    std::vector<std::string> text;
    std::vector<bool> present;
  };
  struct TermHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Entry, TermHash, std::equal_to<>> terms_;
  struct Source {
    int id;
    ParameterSource fn;
  };
  std::vector<Source> sources_;
  int next_source_ = 0;
  SpriteResolver sprite_resolver_;
  static std::string* modifying_;
};

class UiLocalize : public Component {
  ZEVO_COMPONENT(UiLocalize, Component)
  static void describe(TypeBuilder<UiLocalize>& t);

  const std::string& term() const { return term_; }
  // Changes the term and shows its translation at once when active.
  void set_term(std::string term);
  // Values for {[NAME]} in this node's translation.
  void set_parameter(std::string name, std::string value);
  void clear_parameters() { params_.clear(); }
  // Run before the text is shown, after the bindings of `on_modify`.
  std::function<void(std::string&)> modify;
  // Content bindings run while Localization::modifying() is the translation about to be shown.
  UiAction<> on_modify;

  // Shows the current translation now. False when the term is missing.
  bool localize();
  // What was shown last (after parameters and modification).
  const std::string& shown() const { return shown_; }

  void on_enable() override;
  void on_disable() override;

 private:
  std::string term_;
  std::vector<std::pair<std::string, std::string>> params_;
  std::string shown_;
  Connection language_connection_;
};


// ---------------------------------------------------------------- term sources
// A term source is an editable list of terms with a text per language, apart from the process-wide
// tables: tools list its terms, add and remove them and write a term's first-language text. Edits
// live in memory for the run; nothing is written back to content.
//   {"languages": ["English", "Chinese"], "terms": [{"term": "Skin_Rex_Red", "texts": ["Rex", "..."]}]}

struct TermRow {
  ZEVO_RECORD(TermRow)
  static void describe(TypeBuilder<TermRow>& t);
  std::string term;
  std::vector<std::string> texts;  // by the source's language order
};

struct TermSource {
  ZEVO_RECORD(TermSource)
  static void describe(TypeBuilder<TermSource>& t);

  std::vector<std::string> languages;
  std::vector<TermRow> terms;  // in the order they were added

  // The terms in order.
  std::vector<std::string> term_list() const;
  bool has_term(std::string_view term) const;
  const TermRow* find(std::string_view term) const;
  TermRow* find(std::string_view term);
  // Appends the term with no texts; false (nothing changes) when the source already has it.
  bool add_term(std::string_view term);
  // False when the source lacks the term.
  bool remove_term(std::string_view term);
  // The term's text in the first language; false when the source lacks the term.
  bool set_first_language_text(std::string_view term, std::string text);
  // Empty when the term or its text is missing.
  std::string first_language_text(std::string_view term) const;
};

// The term source of a scene: its table is a field of the component.
class LanguageSource : public Component {
  ZEVO_COMPONENT(LanguageSource, Component)
  static void describe(TypeBuilder<LanguageSource>& t);
  TermSource source;
};

// A term source asset ({"type": "LanguageSourceAsset", "source": {...}}). Loaded assets are shared
// read-only, yet an editing tool must change the one table everybody who loaded it sees, so the
// table stays editable behind the shared handle.
struct LanguageSourceAsset {
  ZEVO_RECORD(LanguageSourceAsset)
  static void describe(TypeBuilder<LanguageSourceAsset>& t);
  TermSource& edit() const { return source; }
  mutable TermSource source;
};

// Registers the localisation components and term sources for content.
void register_localization_types();

}  // namespace engine
