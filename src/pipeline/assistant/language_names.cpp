/*
 * Turns the language setting into words that can follow "in" in the greeting prompt, by a linear
 * search of a fixed table. Every input gives some phrase, so the caller needs no failure branch.
 */
#include "pipeline/assistant/language_names.h"

#include <array>
#include <string_view>
#include <utility>

namespace talvero::pipeline {

namespace {

// The size must follow the number of rows: with more rows it does not compile, and with fewer the
// array ends in empty pairs, which an empty code would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 59> kLanguageNames = {{
    {"af", "Afrikaans"},  {"ar", "Arabic"},     {"hy", "Armenian"},   {"az", "Azerbaijani"}, {"be", "Belarusian"},
    {"bs", "Bosnian"},    {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"zh", "Chinese"},     {"hr", "Croatian"},
    {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},     {"et", "Estonian"},
    {"fi", "Finnish"},    {"fr", "French"},     {"gl", "Galician"},   {"de", "German"},      {"el", "Greek"},
    {"he", "Hebrew"},     {"hi", "Hindi"},      {"hu", "Hungarian"},  {"is", "Icelandic"},   {"id", "Indonesian"},
    {"ga", "Irish"},      {"it", "Italian"},    {"ja", "Japanese"},   {"kn", "Kannada"},     {"kk", "Kazakh"},
    {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"mk", "Macedonian"},  {"ms", "Malay"},
    {"mt", "Maltese"},    {"mr", "Marathi"},    {"mi", "Maori"},      {"ne", "Nepali"},      {"no", "Norwegian"},
    {"fa", "Persian"},    {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},    {"ru", "Russian"},
    {"sr", "Serbian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"es", "Spanish"},     {"sw", "Swahili"},
    {"sv", "Swedish"},    {"tl", "Tagalog"},    {"ta", "Tamil"},      {"th", "Thai"},        {"tr", "Turkish"},
    {"uk", "Ukrainian"},  {"ur", "Urdu"},       {"vi", "Vietnamese"}, {"cy", "Welsh"},
}};

}  // namespace

std::string language_display_name(const util::Json& language) {
  // The type test must come first, because the reference below may be taken only from a text.
  if (!language.is_string()) return "English";
  const auto& code = language.get_ref<const std::string&>();
  for (const auto& [known, name] : kLanguageNames) {
    // The comparison is exact and case-sensitive: "de" gives "German", while "DE" and "de-AT" fall
    // through, the latter to "the transcription language (de-AT)".
    if (code == known) return std::string(name);
  }
  // Without this case "auto" would reach the line below and be named as if it were a language
  // code.
  if (code == "auto") return "the detected transcription language";
  return "the transcription language (" + code + ")";
}

}  // namespace talvero::pipeline
