// The server's request handling without sockets: each input is a run of
// connections, each connection's bytes parsed by Beast, admitted (Host,
// token or cookie, Origin, body type, limits) and answered by the real API
// over copies of the image fixtures in a folder of their own.
//
// An input is connections separated by a line "%%". A connection that
// starts with "RAW\n" is sent as it is; any other is "METHOD TARGET" on its
// first line, header lines up to an empty line, then the body, sent after
// the Host, the cookie, the Origin, a JSON Content-Type and the body's
// length (so that most inputs reach the API). In both, "$S" stands for the
// session the last open gave and "$N" for the length of what follows the
// header. An input whose length is a multiple of 13 meets a server started
// with --read-only.
//
// Every answer must be a status the server means (never 500), a JSON
// answer must be JSON with one-line errors, the response must be
// serialisable; nothing outside the served folder may change, nothing but
// regular files may appear in it and no save may leave a file of its own
// behind. The fuzzer's own paths (corpus, artifacts) must be absolute:
// the target works in a folder of its own.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/beast/http/write.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/serve_calls.h"
#include "panels/panel_list.h"
#include "serve/handler.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {
std::uint64_t NextRandom = 0;
}  // namespace

// Session ids counted from 1 for each input, so that a crash repeats.
bool RandomHex(std::size_t count, std::string* text) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(++NextRandom));
  text->assign(2 * count > 16 ? 2 * count - 16 : 0, '0');
  text->append(digits + (2 * count < 16 ? 16 - 2 * count : 0));
  return true;
}

}  // namespace qvd::serve

namespace {

using namespace qvd;

const char* const Token = "0123456789abcdef0123456789abcdef";
const char* const Fixtures[] = {"hal-i686.exe", "hal-m68k-s3.s9", "hal-m68k.elf", "hal-m68k.s9",
                                "hal-palm.prc", "hal-sh4-lf.s9",  "hal-sh4.elf",  "hal-sh4.s9"};

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "serve_fuzz: %s %s\n", what, detail.substr(0, 400).c_str());
  std::abort();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) Fail("cannot write", path);
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) Fail("cannot list", folder);
  while (const dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.insert(entry->d_name);
  ::closedir(dir);
  return names;
}

// The folders: root/served (the images, a text, an empty file, and a
// link to a file of root/outside), root/outside, root/cwd (the current
// folder, which must stay empty).
struct World {
  std::string Root, Served, Outside, Cwd;
  std::vector<std::string> FixtureBytes;
  std::string OutsideBytes;
  serve::ServeOptions Options;
  PanelList Panels;

  World() {
    char pattern[] = "/tmp/qvd-serve-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) Fail("no temporary folder");
    Root = pattern;
    Served = Root + "/served";
    Outside = Root + "/outside";
    Cwd = Root + "/cwd";
    for (const std::string& folder : {Served, Outside, Cwd})
      if (::mkdir(folder.c_str(), 0700) != 0) Fail("cannot make", folder);
    const char* fixtures = std::getenv("QVD_FIXTURES");
    if (!fixtures) Fail("QVD_FIXTURES names no folder of image fixtures");
    for (const char* name : Fixtures) {
      FixtureBytes.push_back(ReadAll(std::string(fixtures) + "/" + name));
      if (FixtureBytes.back().empty()) Fail("no fixture", name);
    }
    OutsideBytes = FixtureBytes[2];
    WriteAll(Outside + "/hal-m68k.elf", OutsideBytes);
    if (::chdir(Cwd.c_str()) != 0) Fail("cannot enter", Cwd);
    Restore();
    cli::SetServeCalls(&Options);
    if (const char* panels = std::getenv("QVD_PANELS")) {
      struct Quiet : Reporter {
        void Report(Kind, const char*) override {}
      } quiet;
      Panels.LoadPanelFileFrom(panels, quiet);
    }
    Options.Panels = &Panels;
    Options.OpenBrowser = false;
  }

  // Gone once the fuzzer ends (kept after a crash, with what it did).
  ~World() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  // The served folder as it was first made.
  void Restore() {
    for (const std::string& name : Entries(Served)) ::unlink((Served + "/" + name).c_str());
    for (std::size_t i = 0; i < std::size(Fixtures); ++i)
      WriteAll(Served + "/" + Fixtures[i], FixtureBytes[i]);
    WriteAll(Served + "/notes.txt", "nothing of ours\n");
    WriteAll(Served + "/empty.bin", "");
    if (::symlink("../outside/hal-m68k.elf", (Served + "/link.elf").c_str()) != 0)
      Fail("cannot link");
  }

  // The images served: the files of the folder as serve lists them.
  std::vector<std::string> Images() const {
    std::vector<std::string> images;
    for (const char* name : Fixtures) images.push_back(Served + "/" + name);
    images.push_back(Served + "/notes.txt");
    images.push_back(Served + "/empty.bin");
    return images;
  }

  // The served folder's names with their bytes (a link's with where it leads).
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Entries(Served)) {
      std::error_code error;
      const std::string path = Served + "/" + name;
      files[name] = std::filesystem::is_symlink(path, error)
                        ? "link to " + std::filesystem::read_symlink(path, error).string()
                        : ReadAll(path);
    }
    return files;
  }

  void CheckNothingEscaped() const {
    if (Entries(Root) != std::set<std::string>{"cwd", "outside", "served"})
      Fail("a file appeared beside the served folder");
    if (!Entries(Cwd).empty()) Fail("a file appeared in the current folder");
    if (Entries(Outside) != std::set<std::string>{"hal-m68k.elf"} ||
        ReadAll(Outside + "/hal-m68k.elf") != OutsideBytes)
      Fail("a file outside the served folder changed");
    for (const std::string& name : Entries(Served)) {
      // A save that ended (saved or refused) leaves no journal or copy.
      if (name[0] == '.') Fail("a save left a file behind:", name);
      struct stat st;
      const std::string path = Served + "/" + name;
      if (::lstat(path.c_str(), &st) != 0) Fail("cannot stat", path);
      if (name == "link.elf" ? !S_ISLNK(st.st_mode) : !S_ISREG(st.st_mode))
        Fail("not a regular file in the served folder:", name);
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void ReplaceAll(std::string* text, std::string_view from, const std::string& to) {
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// The bytes of one connection, with $S and $N given their values.
std::string Compose(std::string_view chunk, const std::string& session) {
  std::string bytes;
  if (chunk.substr(0, 4) == "RAW\n") {
    bytes = chunk.substr(4);
  } else {
    const std::size_t lineEnd = chunk.find('\n');
    const std::string_view first = chunk.substr(0, lineEnd);
    std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view() : chunk.substr(lineEnd + 1);
    const std::size_t blank = rest.find("\n\n");
    const std::string_view extra = rest.substr(0, blank);
    const std::string_view body =
        blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 2);
    bytes = std::string(first) +
            " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nCookie: qvd_token_8080=" + Token +
            "\r\nOrigin: http://127.0.0.1:8080\r\nContent-Type: application/json\r\n"
            "Content-Length: $N\r\n";
    std::string lines(extra);
    ReplaceAll(&lines, "\n", "\r\n");
    if (!lines.empty()) bytes += lines + "\r\n";
    bytes += "\r\n";
    bytes += body;
  }
  ReplaceAll(&bytes, "$S", session);
  const std::size_t header = bytes.find("\r\n\r\n");
  const std::size_t length = header == std::string::npos ? 0 : bytes.size() - header - 4;
  ReplaceAll(&bytes, "$N", std::to_string(length));
  return bytes;
}

void CheckAnswer(serve::Answer answer, std::string* session) {
  if (answer.Status < 200 || answer.Status > 599 || answer.Status == 500)
    Fail("status", std::to_string(answer.Status) + " " + answer.Body);
  if (answer.ContentType == "application/json") {
    const serve::Json doc = serve::Json::parse(answer.Body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) Fail("not a JSON answer:", answer.Body);
    const auto error = doc.find("error");
    if (error != doc.end() &&
        (!error->is_string() || error->get<std::string>().find('\n') != std::string::npos))
      Fail("an error that is not one line:", answer.Body);
    if (answer.Status >= 400 && error == doc.end()) Fail("a refusal without a reason");
    const auto id = doc.find("session");
    if (answer.Status == 200 && id != doc.end() && id->is_string()) *session = *id;
  }
  serve::Response response;
  serve::FillResponse(std::move(answer), &response);
  std::ostringstream out;
  out << response;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& world = TheWorld();
  serve::NextRandom = 0;
  world.Options.Images = world.Images();
  world.Options.ReadOnly = size % 13 == 0;
  serve::ServerState state(world.Options);
  state.Token = Token;
  state.CookieName = "qvd_token_8080";
  state.BoundHost = "127.0.0.1";

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string session = "none";
  bool saved = false;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find("\n%%\n", start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view chunk = input.substr(start, end - start);
    const bool saving = chunk.find("save") != std::string_view::npos;
    saved = saved || saving;
    std::map<std::string, std::string> before;
    if (saving) before = world.Snapshot();
    const std::string bytes = Compose(chunk, session);
    // Some connections arrive a few bytes at a time.
    const std::size_t piece = chunk.size() % 5 == 0 ? 1 + chunk.size() % 11 : 0;
    bool taken = false;  // some request of the connection was answered 2xx
    for (serve::Answer& answer : serve::AnswerReceived(bytes, state, piece)) {
      taken = taken || answer.Status < 300;
      CheckAnswer(std::move(answer), &session);
    }
    // A refused request, and any with --read-only, changes no file.
    if (saving && (!taken || world.Options.ReadOnly) && world.Snapshot() != before)
      Fail("a refused request or a read-only server changed a file");
    start = end + 4;
  }
  world.CheckNothingEscaped();
  if (saved) world.Restore();
  return 0;
}
