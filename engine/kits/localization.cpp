/*
 * Holds a table of terms by language slot, fills it from JSON or CSV, and keeps interface nodes
 * showing the current language. Both formats go through add_language and set_translation, so files
 * merge and a later one overwrites an earlier one. UiLocalize looks up its term, fills in
 * parameters, runs its modifiers and sets the label or image, again each time language_changed is
 * raised while it is enabled. Loading raises no event, so nodes enabled before a load need another
 * localize(). TermSource is a separate list of rows with its own edits.
 */
#include "engine/kits/localization.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

// Points at the text localize() is working on while on_modify runs, and is null otherwise.
std::string* Localization::modifying_ = nullptr;

Localization& Localization::instance() {
  static Localization loc;
  return loc;
}

void Localization::reset() {
  clear();
  sources_.clear();
  sprite_resolver_ = nullptr;
}

void Localization::clear() {
  languages_.clear();
  terms_.clear();
  // With no current language, the next add_language makes its language the current one.
  current_ = -1;
}

// ---------------------------------------------------------------- languages

int Localization::language_slot(std::string_view name_or_code) const {
  // Names go first over the whole list, so a language named "en" wins over another whose code is
  // "en".
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    if (languages_[i].name == name_or_code) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    if (!languages_[i].code.empty() && languages_[i].code == name_or_code) return static_cast<int>(i);
  }
  return -1;
}

// Returns the slot of the existing language when the name or the code matches. Slots are positions
// in languages_ and stay valid until clear(), because languages are only appended.
int Localization::add_language(std::string name, std::string code) {
  int slot = language_slot(name);
  if (slot < 0 && !code.empty()) slot = language_slot(code);
  if (slot >= 0) {
    // A language first seen without a code takes it from a later table: "German" and then "German
    // [de]" share one slot.
    if (languages_[static_cast<std::size_t>(slot)].code.empty())
      languages_[static_cast<std::size_t>(slot)].code = std::move(code);
    return slot;
  }
  languages_.push_back({std::move(name), std::move(code)});
  if (current_ < 0) current_ = 0;
  return static_cast<int>(languages_.size() - 1);
}

bool Localization::set_language(std::string_view name_or_code) {
  const int slot = language_slot(name_or_code);
  if (slot < 0) {
    log_warning("localisation: no table has the language '{}'", name_or_code);
    return false;
  }
  if (slot == current_) return true;
  current_ = slot;
  language_changed.raise();
  return true;
}

const std::string& Localization::language() const {
  static const std::string none;
  return current_ >= 0 ? languages_[static_cast<std::size_t>(current_)].name : none;
}

const std::string& Localization::language_code() const {
  static const std::string none;
  return current_ >= 0 ? languages_[static_cast<std::size_t>(current_)].code : none;
}

// ---------------------------------------------------------------- tables

void Localization::set_translation(std::string_view term, std::string_view language, std::string text) {
  const int slot = add_language(std::string(language), {});
  Entry& e = terms_[std::string(term)];
  // Rows grow only as far as the slot written: slot 2 on a new term makes three texts with present
  // false, false, true. present is what tells a gap from a translation stored as empty text.
  const std::size_t n = static_cast<std::size_t>(slot) + 1;
  if (e.text.size() < n) {
    e.text.resize(n);
    e.present.resize(n, false);
  }
  e.text[static_cast<std::size_t>(slot)] = std::move(text);
  e.present[static_cast<std::size_t>(slot)] = true;
}

namespace {

// "Chinese [zh]" -> name "Chinese", code "zh".
Language split_language(std::string_view header) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  header = trim(header);
  const std::size_t open = header.rfind('[');
  // For "Chinese [zh]" the bracket is at 8 of 12 characters, so the code is the 12 - 8 - 2 = 2
  // characters from 9. An empty header has no bracket, so back() is not called on it.
  if (open != std::string_view::npos && header.back() == ']') {
    return {std::string(trim(header.substr(0, open))),
            std::string(trim(header.substr(open + 1, header.size() - open - 2)))};
  }
  return {std::string(header), {}};
}

}  // namespace

// Entries are stored as they are read: when a later one fails, the languages and translations
// before it stay in the table.
bool Localization::load_json_text(std::string_view text, std::string_view source) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  auto fail = [&](std::string_view why) {
    log_error("localisation table {}: {}", source, why);
    return false;
  };
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("expected an object with \"languages\" and \"terms\"");
  // Maps a position in the file's list to a table slot. The two differ once another table came
  // first: with German already in slot 0, a list of English, German gives 1, 0.
  std::vector<int> slots;
  if (auto it = doc.find("languages"); it != doc.end()) {
    if (!it->is_array()) return fail("\"languages\" must be a list");
    for (const auto& l : *it) {
      if (l.is_string()) {
        slots.push_back(add_language(l.get<std::string>(), {}));
      } else if (l.is_object() && l.contains("name") && l["name"].is_string()) {
        const std::string code =
            l.contains("code") && l["code"].is_string() ? l["code"].get<std::string>() : std::string();
        slots.push_back(add_language(l["name"].get<std::string>(), code));
      } else {
        return fail("a language is a name or {\"name\": ..., \"code\": ...}");
      }
    }
  }
  auto terms = doc.find("terms");
  if (terms == doc.end() || !terms->is_object()) return fail("\"terms\" must be an object of term: translations");
  for (auto it = terms->begin(); it != terms->end(); ++it) {
    const nlohmann::json& v = it.value();
    if (v.is_array()) {
      // A shorter list is fine and leaves the remaining languages untouched; a longer one would
      // index past slots. Without "languages" only the object form can carry translations.
      if (v.size() > slots.size()) return fail("term '" + it.key() + "' has more translations than languages");
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].is_null()) continue;  // no translation in that language
        if (!v[i].is_string()) return fail("term '" + it.key() + "': translations are strings");
        set_translation(it.key(), languages_[static_cast<std::size_t>(slots[i])].name, v[i].get<std::string>());
      }
    } else if (v.is_object()) {
      for (auto t = v.begin(); t != v.end(); ++t) {
        if (!t.value().is_string()) return fail("term '" + it.key() + "': translations are strings");
        int slot = language_slot(t.key());
        if (slot < 0) slot = add_language(t.key(), {});
        set_translation(it.key(), languages_[static_cast<std::size_t>(slot)].name, t.value().get<std::string>());
      }
    } else {
      return fail("term '" + it.key() + "': expected a list or an object of translations");
    }
  }
  return true;
}

namespace {

// Splits CSV into rows of fields; false on an unterminated quote.
bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> row;
  std::string field;
  // any records that the row has begun, even with empty fields: a blank line gives no row, while a
  // lone comma gives two empty fields.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote is one literal quote and the second is skipped; a single
        // one ends the quoted part. Commas and line breaks in between are plain text.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
      }
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) return false;
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace

bool Localization::load_csv_text(std::string_view text, std::string_view source) {
  std::vector<std::vector<std::string>> rows;
  if (!parse_csv(text, rows)) {
    log_error("localisation table {}: a quoted field never ends", source);
    return false;
  }
  if (rows.empty()) {
    log_error("localisation table {}: no header row", source);
    return false;
  }
  const auto& header = rows.front();
  // Column 0 holds the terms and -1 marks a column to skip: on an empty table the header Key,
  // Type, English [en], German gives -1, -1, 0, 1.
  std::vector<int> slots(header.size(), -1);
  for (std::size_t c = 1; c < header.size(); ++c) {
    Language l = split_language(header[c]);
    if (l.name.empty() || l.name == "Type" || l.name == "Desc" || l.name == "Description") continue;
    slots[c] = add_language(std::move(l.name), std::move(l.code));
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.empty() || row.front().empty()) continue;
    // Stops at the shorter of row and header, so a short row leaves gaps and surplus cells are
    // ignored.
    for (std::size_t c = 1; c < row.size() && c < slots.size(); ++c) {
      if (slots[c] < 0 || row[c].empty()) continue;  // an empty cell is no translation
      set_translation(row.front(), languages_[static_cast<std::size_t>(slots[c])].name, row[c]);
    }
  }
  return true;
}

bool Localization::load_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log_error("localisation table {}: cannot be read", file.string());
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::string ext = file.extension().string();
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // non-ASCII characters can have.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (ext == ".csv") return load_csv_text(text, file.string());
  if (ext == ".json") return load_json_text(text, file.string());
  log_error("localisation table {}: expected a .json or .csv file", file.string());
  return false;
}

int Localization::load_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // The error code keeps a missing folder from throwing here; it is reported below and counts as
  // nothing loaded.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".json" || ext == ".csv")) files.push_back(entry.path());
  }
  if (ec) {
    log_warning("localisation: folder {} cannot be read", folder.string());
    return 0;
  }
  // Directory order is unspecified. Sorting makes it repeatable which file overwrites another's
  // translation and which language comes first.
  std::sort(files.begin(), files.end());
  int loaded = 0;
  for (const auto& f : files) loaded += load_file(f) ? 1 : 0;
  return loaded;
}

int Localization::load_content(std::string_view folder) { return load_folder(assets().root() / "assets" / folder); }

// ---------------------------------------------------------------- lookups

Translation Localization::lookup_slot(std::string_view term, int slot) const {
  if (slot < 0) return {};
  auto it = terms_.find(term);
  if (it == terms_.end()) return {};
  const Entry& e = it->second;
  const auto s = static_cast<std::size_t>(slot);
  // A row can be shorter than the language list, as languages added later don't extend it.
  if (s >= e.present.size() || !e.present[s]) return {};
  return {e.text[s].empty() ? TermStatus::Empty : TermStatus::Found, e.text[s]};
}

Translation Localization::lookup(std::string_view term, std::string_view language) const {
  return lookup_slot(term, language_slot(language));
}

Translation Localization::lookup(std::string_view term) const { return lookup_slot(term, current_); }

std::string Localization::translate(std::string_view term) const { return lookup(term).text; }

// Leaves out untouched on failure, and doesn't fill in parameters on success.
bool Localization::try_translate(std::string_view term, std::string& out) const {
  Translation t = lookup(term);
  if (!t.usable()) return false;
  out = std::move(t.text);
  return true;
}

// The fallback is returned as given; parameters are filled in only for a usable translation.
std::string Localization::translate_or(std::string_view term, std::string_view fallback) const {
  Translation t = lookup(term);
  if (!t.usable()) return std::string(fallback);
  apply_parameters(t.text);
  return t.text;
}

bool Localization::has_term(std::string_view term) const { return terms_.find(term) != terms_.end(); }

// ---------------------------------------------------------------- parameters

int Localization::add_parameter_source(ParameterSource source) {
  sources_.push_back({++next_source_, std::move(source)});
  return next_source_;
}

void Localization::remove_parameter_source(int id) {
  std::erase_if(sources_, [&](const Source& s) { return s.id == id; });
}

// Replaces each {[name]} with the first answer found, asking local and then the sources in the
// order they were added. In "Hi {[NAME]}!" pos is 3 and end is 9, so 8 characters give way to the
// value; with "Ann" the scan goes on at 6. An unclosed {[ ends the scan.
void Localization::apply_parameters(std::string& text, const ParameterSource* local) const {
  std::size_t pos = 0;
  std::string value;
  while ((pos = text.find("{[", pos)) != std::string::npos) {
    const std::size_t end = text.find("]}", pos + 2);
    if (end == std::string::npos) return;
    const std::string_view name(text.data() + pos + 2, end - pos - 2);
    bool known = false;
    value.clear();
    if (local && *local) known = (*local)(name, value);
    for (std::size_t i = 0; !known && i < sources_.size(); ++i) known = sources_[i].fn(name, value);
    if (!known) {
      // An unknown name stays in the text as written, and the scan moves past it.
      pos = end + 2;
      continue;
    }
    text.replace(pos, end + 2 - pos, value);
    // The value is not scanned again, so a value holding "{[" cannot loop.
    pos += value.size();
  }
}

// ---------------------------------------------------------------- hooks

std::string* Localization::modifying() { return modifying_; }

std::shared_ptr<const UiSprite> Localization::resolve_sprite(std::string_view path) const {
  if (path.empty()) return nullptr;
  // An installed resolver has the last word: assets aren't tried when it returns null.
  if (sprite_resolver_) return sprite_resolver_(path);
  return assets().load<UiSprite>(path);
}

// ---------------------------------------------------------------- UiLocalize

void UiLocalize::describe(TypeBuilder<UiLocalize>& t) {
  t.field("term", &UiLocalize::term_);
  ui_action_field(t, "on_modify", &UiLocalize::on_modify);
  t.method("set_term", &UiLocalize::set_term);
  t.method("localize", &UiLocalize::localize);
}

void UiLocalize::set_term(std::string term) {
  term_ = std::move(term);
  // While disabled only the term is stored; on_enable shows it later.
  if (is_active_and_enabled()) localize();
}

// Takes effect at the next localize(); the label isn't redone here.
void UiLocalize::set_parameter(std::string name, std::string value) {
  for (auto& p : params_) {
    if (p.first == name) {
      p.second = std::move(value);
      return;
    }
  }
  params_.emplace_back(std::move(name), std::move(value));
}

bool UiLocalize::localize() {
  Localization& loc = Localization::instance();
  Translation t = loc.lookup(term_);
  // A missing translation leaves the label as it was, while one stored as empty text goes on
  // through the steps below.
  if (t.status == TermStatus::Missing) {
    log_warning_once(
        "localize-missing:" + term_,
        fmt::format("localisation: no translation of '{}' in '{}' (node '{}')", term_, loc.language(), node().name()));
    return false;
  }
  std::string text = std::move(t.text);
  if (!params_.empty()) {
    // The node's own parameters are asked first and so hide global ones of the same name.
    const Localization::ParameterSource local = [this](std::string_view name, std::string& out) {
      for (const auto& p : params_) {
        if (p.first == name) {
          out = p.second;
          return true;
        }
      }
      return false;
    };
    loc.apply_parameters(text, &local);
  } else {
    loc.apply_parameters(text);
  }
  {
    // on_modify may lead to localize() on another node, so the previous pointer is kept and put
    // back by the destructor, even if a handler throws.
    std::string* outer = Localization::modifying_;
    Localization::modifying_ = &text;
    struct Restore {
      std::string* outer;
      ~Restore() { Localization::modifying_ = outer; }
    } restore{outer};
    on_modify.invoke();
  }
  if (modify) modify(text);
  // Copied first because text is moved into the label; for an image this is the sprite path.
  shown_ = text;
  if (UiText* label = node().get_component<UiText>()) {
    label->set_text(std::move(text));
  } else if (UiImage* image = node().get_component<UiImage>()) {
    image->set_sprite(loc.resolve_sprite(shown_));
  }
  return true;
}

void UiLocalize::on_enable() {
  // The callback captures this, so the connection must be cut in on_disable. Localizing at once
  // catches up with language changes missed while disabled.
  language_connection_ = Localization::instance().language_changed.connect([this] { localize(); });
  localize();
}

void UiLocalize::on_disable() { language_connection_.disconnect(); }

// ---------------------------------------------------------------- term sources

void TermRow::describe(TypeBuilder<TermRow>& t) { t.field("term", &TermRow::term).field("texts", &TermRow::texts); }

void TermSource::describe(TypeBuilder<TermSource>& t) {
  t.field("languages", &TermSource::languages).field("terms", &TermSource::terms);
}

std::vector<std::string> TermSource::term_list() const {
  std::vector<std::string> out;
  out.reserve(terms.size());
  for (const TermRow& r : terms) out.push_back(r.term);
  return out;
}

// The pointer goes into terms, so add_term or remove_term can invalidate it.
const TermRow* TermSource::find(std::string_view term) const {
  for (const TermRow& r : terms) {
    if (r.term == term) return &r;
  }
  return nullptr;
}

TermRow* TermSource::find(std::string_view term) {
  return const_cast<TermRow*>(static_cast<const TermSource&>(*this).find(term));
}

bool TermSource::has_term(std::string_view term) const { return find(term) != nullptr; }

bool TermSource::add_term(std::string_view term) {
  if (has_term(term)) return false;
  terms.push_back(TermRow{std::string(term), {}});
  return true;
}

bool TermSource::remove_term(std::string_view term) {
  const auto it = std::find_if(terms.begin(), terms.end(), [&](const TermRow& r) { return r.term == term; });
  if (it == terms.end()) return false;
  terms.erase(it);
  return true;
}

bool TermSource::set_first_language_text(std::string_view term, std::string text) {
  TermRow* row = find(term);
  if (!row) return false;
  // Grows only an empty row, so texts in other languages stay.
  if (row->texts.empty()) row->texts.resize(1);
  row->texts[0] = std::move(text);
  return true;
}

// An unknown term and a missing text both give an empty string; has_term tells them apart.
std::string TermSource::first_language_text(std::string_view term) const {
  const TermRow* row = find(term);
  return row && !row->texts.empty() ? row->texts[0] : std::string();
}

void LanguageSource::describe(TypeBuilder<LanguageSource>& t) { t.field("source", &LanguageSource::source); }

void LanguageSourceAsset::describe(TypeBuilder<LanguageSourceAsset>& t) {
  t.field("source", &LanguageSourceAsset::source);
}

void register_localization_types() {
  (void)type_of<UiLocalize>();
  (void)type_of<TermRow>();
  (void)type_of<TermSource>();
  (void)type_of<LanguageSource>();
  (void)type_of<LanguageSourceAsset>();
}

}  // namespace engine
