// Writes the web page's languages.js from the compiled catalogues: for each
// language its page words (the entries in the "web page" context) and the
// answer letters of its yes/no questions, so that the page speaks every
// language the program does, from the same po/*.po.
//
//   page_languages OUT.js LANGUAGE=FILE.mo ...

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/catalogue.hpp"

namespace {

constexpr std::string_view kPageContext = "web page\x04";

// A JavaScript string literal; the file is UTF-8, as the page is.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string languageEntry(const std::string& language,
                          const std::map<std::string, std::string>& texts) {
  std::ostringstream out;
  const auto text = [&](const std::string& key, const char* english) {
    const auto found = texts.find(key);
    return found == texts.end() ? std::string(english) : found->second;
  };
  out << "  " << quoted(language)
      << ": {\n    answers: " << quoted(lowerAscii(text("y", "y") + text("n", "n")))
      << ",\n    words: {\n";
  for (const auto& [key, translation] : texts) {
    if (!key.starts_with(kPageContext)) continue;
    out << "      " << quoted(std::string_view(key).substr(kPageContext.size())) << ": "
        << quoted(translation) << ",\n";
  }
  out << "    },\n  },\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: page_languages OUT.js LANGUAGE=FILE.mo ...\n";
    return 2;
  }
  std::string js =
      "// Generated from po/*.po by tools/page_languages.cpp: do not edit.\n"
      "\"use strict\";\nvar cwLanguages = {\n";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) {
      std::cerr << "page_languages: " << arg << " is not LANGUAGE=FILE.mo\n";
      return 2;
    }
    std::ifstream in(arg.substr(equals + 1), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto texts = cw::readMoTexts(bytes);
    if (!in.is_open() || !texts) {
      std::cerr << "page_languages: " << arg.substr(equals + 1) << " is not a catalogue\n";
      return 1;
    }
    js += languageEntry(arg.substr(0, equals), *texts);
  }
  js += "};\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << js;
  out.close();
  if (!out) {
    std::cerr << "page_languages: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
