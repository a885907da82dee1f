// Every change a command makes to the file system goes through the sharing rules of
// src/platform/shared_folders, which walk each name with the one opener and change relative to the
// folder it walked to (and SQLite's files through the data layer's file layer, src/platform/db). These
// tests read the sources of src/ and tools/ (those two folders left out) and fail on any call that makes,
// writes, renames, removes, copies or sets a mode, owner or time, by a path or through a descriptor of
// its own, naming each call found by its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef KDXML_SOURCE_DIR
#define KDXML_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

// The text with comments blanked (`code`), and with string and character literals blanked too
// (`bare`): both keep every offset and line break, so that a match in one is read in the other.
struct Source {
  std::string code;
  std::string bare;
};

Source Blanked(const std::string& text) {
  Source source{text, text};
  const auto blank = [&](std::size_t from, std::size_t to, bool in_code) {
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
      if (text[i] == '\n') continue;
      source.bare[i] = ' ';
      if (in_code) source.code[i] = ' ';
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = std::min(text.find('\n', i), text.size());
      blank(i, end, true);
      i = end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string::npos ? text.size() : close + 2;
      blank(i, end, true);
      i = end;
    } else if (text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const std::size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const std::size_t found = text.find(close, open);
      const std::size_t end = found == std::string::npos ? text.size() : found + close.size();
      blank(i + 2, end - 1, false);
      i = end;
    } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // A quote after a hex digit is a digit separator (0x7FFF'FFFF), not a character literal.
      const char quote = text[i];
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != quote && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      blank(i + 1, end, false);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return source;
}

// The arguments of the call whose "(" is at `open` in `text`, split at the commas outside brackets.
std::vector<std::string> Arguments(const std::string& text, std::size_t open) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) arguments.emplace_back();
    else arguments.back() += c;
  }
  if (arguments.size() == 1 && arguments[0].find_first_not_of(" \t\n") == std::string::npos) arguments.clear();
  return arguments;
}

// The text on one line, each run of spaces and line breaks one space.
std::string Trimmed(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool Mentions(const std::vector<std::string>& arguments, const std::regex& pattern) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return std::regex_search(argument, pattern); });
}

// A call that changes the file system by a path, with the line it starts on.
struct Found {
  int line = 0;
  std::string call;
};

// The calls of `text` (a C++ source) that change the file system by a path:
// - std::filesystem's changing functions, by any namespace name (fs::, std::filesystem::, an alias), and
//   those whose names say nothing else also unqualified; last_write_time given a time to set;
// - the C library's and the kernel's calls that change by path (unlink, rename, mkdir, rmdir, chmod,
//   chown, lchown, link, symlink, truncate, remove with one argument, open or creat to write, mkdtemp,
//   mkstemp), every *at call that changes (openat when it writes), and those that change what a
//   descriptor holds (fchmod, fchown, ftruncate, futimens): the platform makes them through the folder
//   its opener walked to, and nothing else makes them at all;
// - a file opened to write by name: std::ofstream, std::fstream opened to write, fopen with a mode that
//   writes.
// A method of that name (x.rename(), p->remove()) and std::remove over a range are no such call.
std::vector<Found> ChangesByPath(const std::string& text) {
  static const std::regex filesystem_call(
      R"([^\w.>]((?:\w+::)*)(remove|remove_all|rename|copy|copy_file|copy_symlink|create_directory|)"
      R"(create_directories|create_directory_symlink|create_symlink|create_hard_link|permissions|resize_file|)"
      R"(last_write_time)\s*\()");
  static const std::regex c_call(
      R"([^\w.>:](?:std::|::)?(unlink|rename|mkdir|rmdir|chmod|chown|lchown|link|symlink|truncate|remove|open|)"
      R"(creat|fopen|renameat|renameat2|unlinkat|mkdirat|linkat|symlinkat|fchmodat|fchownat|utimensat|openat|)"
      R"(mkdtemp|mkstemp|mkostemp|fchmod|fchown|ftruncate|futimens)\s*\()");
  static const std::regex out_stream(R"([^\w](?:std::)?(ofstream|fstream)\b)");
  static const std::regex out_mode(R"(\bios(_base)?::(out|app|trunc)\b)");
  static const std::regex error_argument(R"(^\s*(\w*(ec|error|err|ignored)\w*)\s*$)");
  static const std::regex writes(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)");
  static const std::regex write_mode(R"(^\s*"[^"]*[wa+][^"]*"\s*$)");
  // Names that std::filesystem shares with the algorithms or with many classes: only when qualified.
  static const std::vector<std::string> shared_names = {"remove", "rename", "copy", "last_write_time", "permissions"};

  // A space before the text: every call then follows a character, as the patterns ask.
  const Source source = Blanked(" " + text);
  const auto line_of = [&](std::size_t at) {
    return static_cast<int>(std::count(source.bare.begin(), source.bare.begin() + static_cast<long>(at), '\n')) + 1;
  };
  std::vector<Found> found;
  const auto add = [&](std::size_t at, std::size_t open) {
    const int line = line_of(at);
    std::size_t end = open + 1;
    for (int depth = 1; end < source.bare.size() && depth > 0; ++end)
      depth += source.bare[end] == '(' ? 1 : source.bare[end] == ')' ? -1 : 0;
    found.push_back({line, Trimmed(source.code.substr(at, end - at))});
  };

  for (auto it = std::sregex_iterator(source.bare.begin(), source.bare.end(), filesystem_call);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    const std::string qualifier = match[1].str();
    const std::string name = match[2].str();
    const std::size_t open = static_cast<std::size_t>(match.position(0) + match.length(0) - 1);
    const std::vector<std::string> arguments = Arguments(source.bare, open);
    const bool ambiguous = std::find(shared_names.begin(), shared_names.end(), name) != shared_names.end();
    const bool filesystem_qualified = std::regex_search(qualifier, std::regex(R"((^|::)(fs|filesystem)::$)"));
    if (ambiguous && !filesystem_qualified) continue;  // the C calls of the same names are looked at below
    if (name == "last_write_time" &&
        (arguments.size() < 2 || (arguments.size() == 2 && std::regex_search(arguments[1], error_argument))))
      continue;  // read, not set
    add(static_cast<std::size_t>(match.position(1)), open);
  }

  for (auto it = std::sregex_iterator(source.bare.begin(), source.bare.end(), c_call); it != std::sregex_iterator();
       ++it) {
    const std::smatch& match = *it;
    const std::string name = match[1].str();
    const std::size_t open = static_cast<std::size_t>(match.position(0) + match.length(0) - 1);
    const std::vector<std::string> arguments = Arguments(source.bare, open);
    std::size_t at = static_cast<std::size_t>(match.position(1));
    if (at >= 5 && source.bare.compare(at - 5, 5, "std::") == 0) at -= 5;
    else if (at >= 2 && source.bare.compare(at - 2, 2, "::") == 0) at -= 2;
    // A declaration or definition of a function of that name ("int rename(...)", "void open(...)") is
    // no call: what stands before the name is then a type.
    const std::string before = source.bare.substr(source.bare.rfind('\n', at) + 1, at - source.bare.rfind('\n', at) - 1);
    if (std::regex_search(before, std::regex(R"([\w>]\s*[*&]?\s+$)")) &&
        !std::regex_search(before, std::regex(R"(\b(return|else|case|throw|co_return|do)\s+$)")))
      continue;
    if (name == "open" || name == "openat") {
      if (!Mentions(arguments, writes)) continue;
      // The null device, opened to stand for a child's standard streams, changes nothing.
      const std::vector<std::string> with_text = Arguments(source.code, open);
      if (!with_text.empty() && Trimmed(with_text[0]) == "\"/dev/null\"") continue;
    } else if (name == "fopen") {
      std::vector<std::string> with_text = Arguments(source.code, open);
      if (with_text.size() < 2 || !std::regex_search(with_text[1], write_mode)) continue;
    } else if (name == "remove") {
      if (arguments.size() != 1) continue;  // std::remove(first, last, value) over a range
    }
    add(at, open);
  }

  for (auto it = std::sregex_iterator(source.bare.begin(), source.bare.end(), out_stream); it != std::sregex_iterator();
       ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position(1));
    const std::size_t end = std::min(source.bare.find(';', at), source.bare.find('\n', at));
    const std::string statement = source.code.substr(at, end - at);
    // An fstream writes only when opened to: "std::fstream f(path, std::ios::in | std::ios::out)".
    if (statement.starts_with("fstream") && !std::regex_search(statement, out_mode)) continue;
    found.push_back({line_of(at), Trimmed(statement)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.line < b.line; });
  return found;
}

std::string Listed(const std::vector<Found>& found) {
  std::string text;
  for (const Found& call : found) text += std::to_string(call.line) + ": " + call.call + "\n";
  return text;
}

TEST(ChangesByPath, FindsEveryFormAndNoLookAlike) {
  struct Case {
    const char* source;
    std::vector<int> lines;  // the lines found
  };
  const Case cases[] = {
      {"fs::remove(p, ec);\nstd::filesystem::remove_all(p);\nnamespace x = std::filesystem; x::copy_file(a, b);\n"
       "create_directories(p);\nfs::rename(a,\n  b);\nstd::filesystem::permissions(p, perms);\n",
       {1, 2, 3, 4, 5, 7}},
      {"fs::last_write_time(p, ec);\nauto t = fs::last_write_time(p);\nfs::last_write_time(p, t);\n"
       "fs::last_write_time(p, t, ec);\n",
       {3, 4}},
      {"::unlink(p.c_str());\nif (rename(a, b) != 0) {}\nstd::rename(a, b);\nmkdir(p, 0700);\n::chmod(p, m);\n"
       "lchown(p, u, g);\nstd::remove(name);\nreturn ::rmdir(p);\n",
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"::renameat2(AT_FDCWD, a, AT_FDCWD, b, 0);\n::renameat2(from, a, to, b, 0);\n::unlinkat(AT_FDCWD, p, 0);\n"
       "::unlinkat(folder, name, 0);\n::fchownat(AT_FDCWD, p, u, g, 0);\n::openat(folder, p, O_RDONLY);\n"
       "::openat(folder, p, O_WRONLY | O_CREAT, 0666);\nmkdtemp(pattern.data());\n::fchmod(fd, 0600);\n",
       {1, 2, 3, 4, 5, 7, 8, 9}},
      {"std::ofstream out(path);\nstd::FILE* f = std::fopen(p, \"wb\");\nstd::fopen(p, \"rb\");\n"
       "::open(p, O_RDONLY);\n::open(p, O_WRONLY | O_TRUNC);\nstd::fstream in(p, std::ios::in);\n"
       "std::fstream both(p, std::ios::in | std::ios::out);\n",
       {1, 2, 5, 7}},
      // Look-alikes: methods, algorithms, other namespaces' functions, declarations, comments and texts.
      {"names.erase(std::remove(names.begin(), names.end(), x), names.end());\nconnection.open(file);\n"
       "summary->rename(a, b);\nplatform::RemoveEntry(p);\nint rename(const char* a, const char* b);\n"
       "// fs::remove(p) is not called here\nconst char* text = \"unlink(p)\";\n/* chmod(p, 0) */\n"
       "platform::MakeFolder(p);\nstd::copy(a, b, c);\nhostgen::MakeFolder(p);\n"
       "::open(\"/dev/null\", O_RDWR);\n",
       {}},
  };
  for (const Case& c : cases) {
    std::vector<int> lines;
    for (const Found& found : ChangesByPath(c.source)) lines.push_back(found.line);
    EXPECT_EQ(lines, c.lines) << c.source << "found:\n" << Listed(ChangesByPath(c.source));
  }
}

// No source of src/ or tools/ outside the sharing rules and the data layer changes the file system by a
// path: the rest of src/platform (INI, XML, sheets, processes, windows) changes through them too.
TEST(ChangesByPath, NoneOutsideThePlatform) {
  const fs::path top = KDXML_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const char* folder : {"src", "tools"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
      const fs::path relative = entry.path().lexically_relative(top);
      const std::string name = relative.generic_string();
      if (name.starts_with("src/platform/shared_folders/") || name.starts_with("src/platform/db/")) continue;
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".cc"))
        files.push_back(relative);
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no sources under " << top;
  std::string report;
  for (const fs::path& file : files) {
    std::ifstream in(top / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const Found& call : ChangesByPath(text.str()))
      report += file.string() + ":" + std::to_string(call.line) + ": " + call.call + "\n";
  }
  EXPECT_TRUE(report.empty()) << "changes outside src/platform/shared_folders and src/platform/db (make them "
                           "through src/platform/shared_folders' entry_changes, new_files or file_replace):\n"
                        << report;
}

}  // namespace
