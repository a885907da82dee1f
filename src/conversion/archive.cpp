#include "conversion/archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "conversion/private_folder.h"
#include "platform/process.h"
#include "platform/shared_folders/entry_changes.h"
#include "platform/shared_folders/entry_group.h"
#include "platform/shared_folders/name_opener.h"
#include "platform/shared_folders/new_files.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/shared_folders/tree_copy.h"
#include "platform/shared_folders/writing_group.h"
#include "platform/text.h"

namespace conversion {

namespace fs = std::filesystem;

namespace {

// 7z reads and writes entry names in the locale's encoding: UTF-8, as every text here.
const std::vector<std::pair<std::string, std::string>> kArchiverEnvironment = {{"LC_ALL", "C.UTF-8"}};

// Output beyond this is not a listing of an archive within the entry limit.
constexpr std::size_t kOutputLimit = 64u << 20;

// A limit from the environment: unset or empty keeps the default; anything but a whole number above
// zero is a problem named for the user (a limit silently left at its default is no limit the user set).
void ReadLimit(const char* name, std::uint64_t& value, std::string& problem) {
  const char* text = std::getenv(name);
  if (!text || !*text) return;
  std::uint64_t read = 0;
  std::string_view view(text);
  auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), read);
  if (ec != std::errc() || end != view.data() + view.size() || read == 0) {
    if (problem.empty())
      problem = "设置 " + std::string(name) + " 的值“" + std::string(view) + "”不是大于 0 的整数";
    return;
  }
  value = read;
}

// One entry of the archive's listing.
struct ListedEntry {
  std::string path;
  std::uint64_t size = 0;
  std::string mode;  // the Unix mode text ("-rw-r--r--", "lrwxrwxrwx"), when the format has one
  std::string symbolic_link;
  std::string hard_link;
  bool sized = false;  // the listing gave its size
  bool folder = false;
};

// The entries of "7z l -slt -ba": blocks of "Key = value" lines, each starting with "Path = ".
std::vector<ListedEntry> ParseListing(std::string_view output) {
  std::vector<ListedEntry> entries;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t equals = line.find(" = ");
    std::string_view key = line.substr(0, equals), value;
    if (equals != std::string_view::npos)
      value = line.substr(equals + 3);
    else if (line.ends_with(" ="))
      key = line.substr(0, line.size() - 2);
    else
      continue;
    if (key == "Path") {
      entries.emplace_back().path = std::string(value);
      continue;
    }
    if (entries.empty()) continue;
    ListedEntry& entry = entries.back();
    if (key == "Size") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), entry.size);
      entry.sized = ec == std::errc() && end == value.data() + value.size();
    } else if (key == "Folder") {
      entry.folder = value == "+";
    } else if (key == "Mode" || key == "Attributes") {
      if (key == "Attributes" && value.starts_with('D')) entry.folder = true;
      // "Attributes = A -rw-r--r--", "Attributes = V 01800000 0rw-------", "Mode = lrw-r--r--".
      std::size_t blank = value.rfind(' ');
      std::string_view last = blank == std::string_view::npos ? value : value.substr(blank + 1);
      if (last.size() == 10) entry.mode = std::string(last);
      if (last.size() == 10 && last.front() == 'd') entry.folder = true;
    } else if (key == "Symbolic Link") {
      entry.symbolic_link = std::string(value);
    } else if (key == "Hard Link") {
      entry.hard_link = std::string(value);
    }
  }
  return entries;
}

// Why an entry name could leave the folder it is unpacked into, or "" when it cannot.
bool UnsafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return true;
  for (char c : name)
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return true;
  while (!name.empty()) {
    std::size_t slash = name.find('/');
    if (name.substr(0, slash) == "..") return true;
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  return false;
}

bool IsLinkOrSpecial(const ListedEntry& entry) {
  if (!entry.symbolic_link.empty() || !entry.hard_link.empty()) return true;
  if (entry.mode.empty()) return false;
  char type = entry.mode.front();
  return type == 'l' || type == 'c' || type == 'b' || type == 'p' || type == 's';
}

// The archiver's own words about a failure: its "ERROR:" lines and the line after each, joined.
std::string ArchiverComplaint(std::string_view output) {
  std::string complaint;
  bool take_next = false;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    bool error_line = line.starts_with("ERROR:");
    if ((error_line || take_next) && !line.empty()) {
      if (!complaint.empty()) complaint += ' ';
      complaint += line;
    }
    take_next = error_line;
  }
  return complaint;
}

}  // namespace

int ArchiverSystemError(std::string_view output) {
  const std::size_t at = output.find("errno=");
  if (at == std::string_view::npos) return 0;
  int number = 0;
  const char* digits = output.data() + at + 6;
  auto [end, ec] = std::from_chars(digits, output.data() + output.size(), number);
  return ec == std::errc() && end != digits ? number : 0;
}

namespace {

std::string ArchiveRunFailure(const platform::RunResult& run, const ArchiveSettings& settings,
                              bool with_password) {
  // Why not, where known: an archiver of another user's is refused, naming it and its owner.
  if (!run.started) return "无法启动压缩程序 " + settings.archiver + (run.error.empty() ? "" : "：" + run.error);
  if (run.timed_out) return "压缩程序运行超时";
  if (run.output_overrun) return "压缩程序输出过多";
  if (run.stopped) return "压缩包解压后的大小或条目数超过限制";
  std::string_view output = run.output;
  if (output.find("Wrong password") != std::string_view::npos ||
      (with_password && output.find("Enter password") != std::string_view::npos))
    return "压缩包密码不正确或文件已损坏";
  if (output.find("Enter password") != std::string_view::npos) return "压缩包已加密，需要密码";
  std::string complaint = ArchiverComplaint(output);
  if (complaint.empty()) complaint = "退出码 " + std::to_string(run.exit_code);
  return "不是压缩包或文件已损坏（" + complaint + "）";
}

// Why a run of the archiver failed, for the user. A failure of the system under the archiver (the disk
// full, read-only, an I/O error: its "errno=N") is no fault of the archive and says so.
UnpackOutcome RunFailure(const platform::RunResult& run, const ArchiveSettings& settings,
                         bool with_password) {
  if (const int error = run.started ? ArchiverSystemError(run.output) : 0; error != 0)
    return {false, SystemReasonText(error), true, error};
  return {false, ArchiveRunFailure(run, settings, with_password)};
}

// The total size of the files under root and how many entries it holds, not following links.
struct UnpackedSize {
  std::uint64_t bytes = 0;
  std::size_t entries = 0;
};

UnpackedSize SizeOf(const fs::path& root) {
  UnpackedSize size;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    ++size.entries;
    if (S_ISREG(st.st_mode)) size.bytes += static_cast<std::uint64_t>(st.st_size);
  }
  return size;
}

// Walks what the archiver unpacked without following links: only plain folders and files with one
// name each, within the limits. "" when all is well, else why not.
std::string CheckUnpacked(const fs::path& root, const ArchiveSettings& settings) {
  std::error_code ec;
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) return "无法读取解压的文件";
    std::string name = platform::PathText(it->path().lexically_relative(root));
    if (S_ISDIR(st.st_mode)) {
    } else if (!S_ISREG(st.st_mode)) {
      return "压缩包内有链接或特殊文件：" + name;
    } else if (st.st_nlink != 1) {
      return "压缩包内有硬链接：" + name;
    } else {
      bytes += static_cast<std::uint64_t>(st.st_size);
    }
    if (++entries > settings.max_entries) return "压缩包的条目数超过限制";
    if (bytes > settings.max_bytes) return "压缩包解压后的大小超过限制";
  }
  if (ec) return "无法读取解压的文件";
  return {};
}

// The entry of folder whose name equals name without regard to ASCII case (the exact name first).
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found) return folder / name;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (platform::EqualsIgnoreAsciiCase(platform::PathText(it->path().filename()), name)) return it->path();
  return std::nullopt;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// A file of source that would have to replace a folder of target: the one case "7z -y" cannot do.
std::string MoveConflict(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = platform::PathText(it->path().filename());
    std::optional<fs::path> existing = FindEntry(target, name);
    if (!existing || !IsRealFolder(*existing)) continue;
    if (!IsRealFolder(it->path()))
      return "文件与已有的文件夹同名：" + platform::ShownPath(platform::PathText(*existing));
    if (std::string inner = MoveConflict(it->path(), *existing); !inner.empty()) return inner;
  }
  return {};
}

// Moves the entries of source into target: files replace files (and links, which are never followed),
// folders merge into folders. False when a rename failed.
bool MoveEntries(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  if (ec) return false;
  for (const fs::path& entry : entries) {
    std::string name = platform::PathText(entry.filename());
    std::optional<fs::path> existing = FindEntry(target, name);
    if (existing && IsRealFolder(entry) && IsRealFolder(*existing)) {
      if (!MoveEntries(entry, *existing)) return false;
      continue;
    }
    if (existing && IsRealFolder(entry)) {
      if (platform::RemoveEntry(*existing) != 0) return false;  // a file or link where the folder goes
      existing.reset();
    }
    // A file keeps the spelling of the name it replaces ("000.gc" stays "000.gc").
    if (platform::RenameEntry(entry, existing ? *existing : target / entry.filename()) != 0) return false;
  }
  return true;
}

platform::RunResult RunArchiver(const std::string& program, std::vector<std::string> arguments,
                                const UnpackRequest& request, const ArchiveSettings& settings,
                                const fs::path& watched_output = {}) {
  platform::RunOptions options;
  // An unpack is watched while it runs: an archive whose listing understates its content is stopped as
  // soon as what it wrote passes a limit, not after it has filled the disk.
  if (!watched_output.empty()) {
    options.keep_running = [&watched_output, &settings] {
      const UnpackedSize size = SizeOf(watched_output);
      return size.bytes <= settings.max_bytes && size.entries <= settings.max_entries;
    };
  }
  options.time_limit = settings.time_limit;
  options.output_limit = kOutputLimit;
  options.environment = kArchiverEnvironment;
  // Asked for a password, 7z reads a line of its input: the password, or end of file.
  if (request.with_password) options.input = *settings.password + "\n";
  return platform::RunProgram(program, arguments, options);
}

std::string ExtensionOf(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(file_name.substr(dot));
}

std::string FileNameOf(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Copies the folder `from` as the new folder `name` of the private folder `into` (platform::CopyTreeInto:
// folders, files with their permissions and dates; a link of this user's taken as what it leads to, so
// that the copy holds no link another user could redirect, another user's link refused). Ok when all of
// it was copied, else which entry failed and why; a full disk names the folder `beside` (where the user
// sees the copy made: the private folder's parent), whose disk is full.
UnpackOutcome CopyTree(const fs::path& from, const fs::path& into, const std::string& name,
                       const fs::path& beside, std::vector<platform::FollowedLink>& followed) {
  auto failure = [&into, &beside](const fs::path& path, int error) {
    const int cause = platform::CopyFailureCause(error, into);
    return UnpackOutcome{
        false,
        "无法复制 " + platform::ShownPath(platform::PathText(path)) + "：" + SystemReasonText(cause) +
            (cause == ENOSPC
                 ? "（文件夹 " + platform::ShownPath(platform::PathText(beside)) + " 所在的磁盘已满）"
                 : std::string()),
        true};
  };
  const platform::Descriptor folder = platform::OpenFolderNoFollow(into);
  if (!folder) return failure(into, errno);
  const platform::TreeCopy copied = platform::CopyTreeInto(from, folder.get(), name);
  if (!copied.refusal.empty()) return {false, copied.refusal};
  if (!copied) return failure(copied.failed, copied.error);
  followed = copied.followed;
  return {true, {}};
}

}  // namespace

ArchiveSettings ArchiveSettingsFromEnvironment(std::string_view program_folder) {
  ArchiveSettings settings;
  settings.program_folder = std::string(program_folder);
  if (const char* password = std::getenv("KDXML_ARCHIVE_PASSWORD"); password && *password)
    settings.password = password;
  std::uint64_t entries = settings.max_entries;
  std::uint64_t seconds = static_cast<std::uint64_t>(settings.time_limit.count());
  ReadLimit("KDXML_ARCHIVE_MAX_BYTES", settings.max_bytes, settings.setting_problem);
  ReadLimit("KDXML_ARCHIVE_MAX_ENTRIES", entries, settings.setting_problem);
  ReadLimit("KDXML_ARCHIVE_SECONDS", seconds, settings.setting_problem);
  settings.max_entries = static_cast<std::size_t>(entries);
  settings.time_limit =
      std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, 1u << 30)));
  return settings;
}

std::string ListingProblem(std::string_view listing, const ArchiveSettings& settings) {
  std::vector<ListedEntry> entries = ParseListing(listing);
  // The limits are checked against the listing first: one that names nothing, or files without their
  // sizes (a bare compressed stream), cannot be checked and is refused.
  if (entries.empty()) return "压缩包的列表中没有条目，无法检查";
  if (entries.size() > settings.max_entries) return "压缩包的条目数超过限制";
  std::uint64_t total = 0;
  for (const ListedEntry& entry : entries) {
    if (UnsafeEntryName(entry.path)) return "压缩包内有不安全的路径：" + entry.path;
    if (IsLinkOrSpecial(entry)) return "压缩包内有链接或特殊文件：" + entry.path;
    if (!entry.sized && !entry.folder) return "压缩包的列表中没有条目的大小，无法检查：" + entry.path;
    total += entry.size;
    if (entry.size > settings.max_bytes || total > settings.max_bytes) return "压缩包解压后的大小超过限制";
  }
  return {};
}

std::vector<std::string> UnpackArguments(std::string_view archive, std::string_view target) {
  // The archive path is the last argument, behind "--": a name starting with "-" is no switch.
  return {"x", "-y", "-mmt=1", "-o" + std::string(target), "--", std::string(archive)};
}

namespace {

// What the checks before an unpack found: the archiver's program and the archive's absolute path text,
// or why the archive is refused.
struct CheckedArchive {
  UnpackOutcome outcome;
  std::string program;
  std::string archive_text;
};

CheckedArchive CheckBeforeUnpack(std::string_view archive, const UnpackRequest& request,
                                 const ArchiveSettings& settings) {
  CheckedArchive checked;
  auto refuse = [&checked](std::string reason) {
    checked.outcome = {false, std::move(reason)};
    return checked;
  };
  if (!settings.setting_problem.empty()) return refuse(settings.setting_problem);
  if (const platform::FileCheck readable = platform::CheckReadableFile(archive); !readable)
    return refuse(readable.message);
  std::error_code ec;
  fs::path archive_path = fs::absolute(platform::ResolvePath(archive), ec);
  if (ec) return refuse("找不到工程文件");
  if (request.with_password && !settings.password)
    return refuse("未设置压缩包密码（KDXML_ARCHIVE_PASSWORD）");
  std::string tool_folder;
  if (!settings.program_folder.empty())
    tool_folder = platform::PathText(platform::ResolvePath(settings.program_folder));
  std::optional<std::string> program = platform::FindProgram(settings.archiver, tool_folder);
  if (!program) return refuse("找不到压缩程序 " + settings.archiver);

  // The archive path is the last argument, behind "--": a name starting with "-" is no switch.
  checked.program = *program;
  checked.archive_text = platform::PathText(archive_path);
  platform::RunResult listing =
      RunArchiver(checked.program, {"l", "-slt", "-ba", "--", checked.archive_text}, request, settings);
  if (!listing.succeeded()) {
    checked.outcome = RunFailure(listing, settings, request.with_password);
    return checked;
  }
  if (std::string problem = ListingProblem(listing.output, settings); !problem.empty())
    return refuse(problem);
  checked.outcome = {true, {}};
  return checked;
}

UnpackRequest ProjectArchiveRequest(std::string_view archive) {
  UnpackRequest request;
  request.required_entries = {"000.GC"};
  if (!IsVersionArchiveName(FileNameOf(archive))) {
    request.with_password = true;
    request.single_top_folder = true;
  }
  return request;
}

}  // namespace

UnpackOutcome CheckArchive(std::string_view archive, const UnpackRequest& request,
                           const ArchiveSettings& settings) {
  return CheckBeforeUnpack(archive, request, settings).outcome;
}

UnpackOutcome CheckProjectArchive(std::string_view archive, const ArchiveSettings& settings) {
  return CheckArchive(archive, ProjectArchiveRequest(archive), settings);
}

fs::path StagedTarget(std::string_view target) {
  std::error_code ec;
  fs::path target_path = fs::absolute(platform::ResolvePath(target), ec);
  if (ec || target_path.empty()) return {};
  while (target_path.has_relative_path() && !target_path.has_filename())
    target_path = target_path.parent_path();
  // A project folder that is a link to another disk stays there: the project is built beside the
  // folder the link names and put in its place.
  // Where it leads is found by the opener's walk (another user's link is not followed: it stays as named,
  // for the refusal that names it).
  if (struct stat led_to {}; fs::is_symlink(fs::symlink_status(target_path, ec)) &&
                             platform::StatName(target_path, &led_to) == 0 && S_ISDIR(led_to.st_mode)) {
    std::optional<platform::RefusedLink> refused;
    if (const std::optional<fs::path> resolved = platform::WalkedPath(target_path, refused)) target_path = *resolved;
  }
  return target_path;
}

StagedProject::StagedProject(std::string_view target) : target_(StagedTarget(target)) {}

StagedProject::~StagedProject() = default;

namespace {

// Why nothing could be made in `folder`: the system's reason and, where this user was not let in to a
// folder the members of its group may write, that the group is the way in.
std::string NotMadeReason(const fs::path& folder, int error) {
  const std::string way_on = error == EACCES ? platform::WritingWayOn(folder) : std::string();
  return SystemReasonText(error) + (way_on.empty() ? std::string() : ": " + way_on);
}

}  // namespace

UnpackOutcome StagedProject::MakeStaging() {
  const fs::path parent = target_.parent_path();
  // The parents made here may be taken back by another command that made them too, just before the
  // private folder is made in them: they are made again.
  const platform::FoldersMadeFor made = platform::MakeFoldersFor(made_parents_, parent, [&] {
    auto staging = std::make_unique<PrivateFolder>(".kdxml-unpack-", parent);
    const int error = staging->path().empty() ? errno : 0;
    staging_ = std::move(staging);
    return error;
  });
  // The folder the user named cannot be made (its parent read-only, the disk full): no private folder in
  // it can mend that.
  if (made.made)
    return {false,
            "无法建立文件夹 " + platform::ShownPath(platform::PathText(parent)) + "：" +
                NotMadeReason(parent, made.made.value()),
            true};
  if (made.used)
    return {false,
            "无法在文件夹 " + platform::ShownPath(platform::PathText(parent)) + " 中建立临时文件夹：" +
                NotMadeReason(parent, made.used),
            true};
  return {true, {}};
}

UnpackOutcome StagedProject::Unpack(std::string_view archive, const UnpackRequest& request,
                                    const ArchiveSettings& settings, bool over_target) {
  auto refuse = [](std::string reason) { return UnpackOutcome{false, std::move(reason)}; };
  const CheckedArchive checked = CheckBeforeUnpack(archive, request, settings);
  if (!checked.outcome) return checked.outcome;
  if (target_.empty()) return refuse("目标文件夹无效");
  if (UnpackOutcome made = MakeStaging(); !made) return made;
  // Over an existing folder the archive is unpacked apart first (to be checked on its own), then moved
  // over a copy of the folder.
  const bool over_copy = over_target && IsRealFolder(target_);
  fs::path unpacked = staging_->path();
  std::error_code ec;
  if (over_copy) {
    unpacked /= ".unpacked";
    if (const int error = platform::MakeFolder(unpacked); error != 0)
      return {false, "无法建立临时文件夹：" + SystemReasonText(error), true};
  }

  platform::RunResult unpack =
      RunArchiver(checked.program, UnpackArguments(checked.archive_text, platform::PathText(unpacked)),
                  request, settings, unpacked);
  if (!unpack.succeeded()) return RunFailure(unpack, settings, request.with_password);
  if (std::string problem = CheckUnpacked(unpacked, settings); !problem.empty()) return refuse(problem);

  fs::path project = unpacked;
  if (request.single_top_folder) {
    std::vector<fs::path> top;
    for (fs::directory_iterator it(project, ec), end; !ec && it != end; it.increment(ec))
      top.push_back(it->path());
    if (top.size() != 1 || !IsRealFolder(top.front())) return refuse("压缩包应只含一个工程文件夹");
    project = top.front();
  }
  for (const std::string& required : request.required_entries)
    if (!FindEntry(project, required)) return refuse("压缩包中缺少 " + required);
  if (over_copy) {
    const fs::path copy = staging_->path() / target_.filename();
    if (UnpackOutcome copied = CopyTree(target_, staging_->path(), platform::PathText(target_.filename()),
                                        target_.parent_path(), links_taken_in_);
        !copied)
      return copied;
    // The conflict lies in the copy of the target: it is told as the target's.
    if (std::string conflict = MoveConflict(project, copy); !conflict.empty())
      return refuse(TellAsOriginal(std::move(conflict), copy, target_));
    if (!MoveEntries(project, copy)) return {false, "无法移动解压的文件到目标文件夹", true};
    project = copy;
  }
  // What the archiver made takes the group the target's folder gives what is made in it, as the
  // project's other files do.
  if (const fs::path failed = platform::GiveMadeTreeGroup(project, target_.parent_path()); !failed.empty()) {
    const std::string reason = SystemReasonText(errno);
    return {false,
            TellAsOriginal("无法让 " + platform::ShownPath(platform::PathText(failed)) + " 取得文件夹 " +
                               platform::ShownPath(platform::PathText(target_.parent_path())) + " 的组：" + reason,
                           project, target_),
            true};
  }
  project_ = project;
  return {true, {}};
}

UnpackOutcome StagedProject::CopyTarget() {
  if (target_.empty() || !IsRealFolder(target_)) return {false, "目标文件夹无效"};
  if (UnpackOutcome made = MakeStaging(); !made) return made;
  const fs::path copy = staging_->path() / target_.filename();
  if (UnpackOutcome copied = CopyTree(target_, staging_->path(), platform::PathText(target_.filename()),
                                      target_.parent_path(), links_taken_in_);
      !copied)
    return copied;
  project_ = copy;
  return {true, {}};
}

UnpackOutcome StagedProject::MakeEmpty() {
  if (target_.empty() || !target_.has_filename()) return {false, "目标文件夹无效"};
  if (UnpackOutcome made = MakeStaging(); !made) return made;
  const fs::path folder = staging_->path() / target_.filename();
  if (const int error = platform::MakeFolder(folder); error != 0)
    return {false, "无法建立临时文件夹：" + SystemReasonText(error), true};
  project_ = folder;
  return {true, {}};
}

std::string StagedProject::AsTarget(std::string message) const {
  if (project_.empty()) return message;
  return TellAsOriginal(std::move(message), project_, target_);
}

std::string StagedProject::ProjectText() const { return platform::PathText(project_); }

namespace {

// Whether `path` (its folder walked by the opener, the last name not followed) names what is open at
// `descriptor`.
bool SameEntry(const fs::path& path, int descriptor) {
  struct stat named {}, opened{};
  const platform::WalkedName walked = platform::WalkToFolderOf(path);
  return walked && ::fstatat(walked.folder.get(), walked.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(descriptor, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

namespace {

// The entry of the folder that holds `project` that is the folder of `device` and `inode`: where the
// project was moved within its folder; empty when it is not there.
fs::path MovedWithinItsFolder(const fs::path& project, dev_t device, ino_t inode) {
  try {
    const platform::Descriptor parent = platform::OpenFolder(project.parent_path());
    std::vector<std::string> names;
    if (!parent || !platform::FolderEntryNames(parent.get(), names)) return {};
    for (const std::string& name : names)
      if (struct stat status {}; ::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 status.st_dev == device && status.st_ino == inode)
        return project.parent_path() / name;
  } catch (const std::exception&) {
    // A folder the opener refuses holds no project of this command's.
  }
  return {};
}

}  // namespace

std::string MovedProjectText(const fs::path& project, dev_t device, ino_t inode) {
  const std::string now = platform::EntryNowAtText(project);
  const fs::path judged = MovedWithinItsFolder(project, device, inode);
  return now + (now.starts_with("nothing") ? "" : ", put at the project's name") +
         " while this command worked on the project: " +
         (judged.empty() ? "the project it judged is no longer at that name"
                         : "the project it judged is now " + platform::PathText(judged) + ", as it was");
}

UnpackOutcome StagedProject::PutInPlace(bool replace) {
  auto refuse = [](std::string reason) { return UnpackOutcome{false, std::move(reason)}; };
  if (project_.empty()) return refuse("没有解压的工程");
  const std::string shown_target = platform::ShownPath(platform::PathText(target_));
  auto replace_failed = [&shown_target](int error) {
    return UnpackOutcome{false, "无法用新工程替换文件夹 " + shown_target + "：" + SystemReasonText(error),
                         true};
  };
  // The folder the command judged and holds at the target's name (HeldFolders) is the only one the new
  // project takes the place of: another user's entry put there since, or none, is refused, named.
  const platform::Descriptor judged = platform::OpenHeldFolder(target_);
  const auto moved = [this, &judged] {
    struct stat status {};
    (void)::fstat(judged.get(), &status);
    return UnpackOutcome{false, MovedProjectText(target_, status.st_dev, status.st_ino), false, ESTALE};
  };
  if (judged && (!replace || !platform::HeldFolderAtItsName(target_))) return moved();
  std::error_code ec;
  const fs::file_status existing = fs::symlink_status(target_, ec);
  if (fs::exists(existing) && !replace) return refuse("目标文件夹已存在");
  if (fs::is_directory(existing)) {
    // One step: the old project takes the private folder's place and goes with it.
    const int exchanged = judged ? platform::ExchangeWithJudged(project_, target_, judged.get())
                                 : platform::RenameEntry(project_, target_, RENAME_EXCHANGE);
    if (exchanged == ESTALE) return moved();
    if (exchanged != 0) {
      if (exchanged != EINVAL && exchanged != ENOSYS) return replace_failed(exchanged);
      // A file system without the exchange: the old project is moved aside into the private folder
      // first, then the new one into its place; a folder moved aside that is not the one judged goes back.
      const fs::path aside = staging_->path() / ".replaced";
      platform::KeepReplacedRightsOf(project_, target_);
      if (const int error = platform::RenameEntry(target_, aside); error != 0) return replace_failed(error);
      if (judged && !SameEntry(aside, judged.get())) {
        (void)platform::RenameEntry(aside, target_, RENAME_NOREPLACE);
        return moved();
      }
      if (const int error = platform::RenameEntry(project_, target_); error != 0) {
        (void)platform::RenameEntry(aside, target_);
        return replace_failed(error);
      }
    }
    // The new project took the old one's mode and group, and each of its files and folders those of the
    // one it replaces (platform::RenameEntry).
  } else if (!fs::exists(existing)) {
    if (const int error = platform::RenameEntry(project_, target_, RENAME_NOREPLACE); error != 0)
      return {false, "无法移动解压的文件到目标文件夹 " + shown_target + "：" + SystemReasonText(error), true};
    // The private folder was made private (the owner's only: drwx------); as a project folder it gets the
    // permissions any folder made here gets, the set-group-ID bit and the group's rights of a shared
    // group's folder included.
    platform::GiveMadeFolderMode(target_);
  } else {
    return refuse("目标不是文件夹");
  }
  project_.clear();
  return {true, {}};
}

UnpackOutcome UnpackArchive(std::string_view archive, std::string_view target, const UnpackRequest& request,
                            const ArchiveSettings& settings) {
  StagedProject staged(target);
  if (const UnpackOutcome unpacked = staged.Unpack(archive, request, settings); !unpacked) return unpacked;
  const fs::path& target_path = staged.target();
  if (!IsRealFolder(target_path)) return staged.PutInPlace();
  if (std::string conflict = MoveConflict(staged.project(), target_path); !conflict.empty())
    return {false, conflict};
  if (!MoveEntries(staged.project(), target_path)) return {false, "无法移动解压的文件到目标文件夹"};
  return {true, {}};
}

bool IsVersionArchiveName(std::string_view file_name) {
  std::string extension = ExtensionOf(file_name);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".V15" || extension == ".V16" || extension == ".V17";
}

UnpackRequest WholeProjectRequest() {
  UnpackRequest request;
  request.required_entries = {"000.GC"};
  return request;
}

UnpackOutcome ExtractArchive(std::string_view archive, std::string_view target,
                             const ArchiveSettings& settings) {
  return UnpackArchive(archive, target, WholeProjectRequest(), settings);
}

UnpackOutcome ExtractProjectArchive(std::string_view archive, std::string_view destination,
                                    const ArchiveSettings& settings) {
  return UnpackArchive(archive, destination, ProjectArchiveRequest(archive), settings);
}

bool DeleteFolder(std::string_view folder, bool remove_self) { return EmptyOwnFolder(folder, remove_self); }

}  // namespace conversion
