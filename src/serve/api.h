// The JSON API of 62811cli serve, apart from HTTP: what each path answers.
// The caller has already admitted the request (token, Host, Origin, body
// type and size); everything here runs on the server's one thread.
#pragma once

#include <nlohmann/json.hpp>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/file_system.h"
#include "model/config_context.h"
#include "serve/server.h"

namespace qvd::serve {

using Json = nlohmann::ordered_json;

// One answer: an HTTP status and its body.
struct ApiAnswer {
  unsigned Status = 200;
  std::string ContentType = "application/json";
  std::string Body;
  std::string FileName;  // set: the body is a file to save under this name
};

// {"format": "62811cli serve", "version": 1, "error": text} with status.
ApiAnswer ErrorAnswer(unsigned status, const std::string& text);

// What tells whether an image is still the file that was read.
struct FileStamp {
  FileIdentity Identity;
  std::uint64_t Size = 0;
  std::int64_t Write = 0;
  std::int64_t WriteFraction = 0;
  bool operator==(const FileStamp& other) const {
    return Identity == other.Identity && Size == other.Size && Write == other.Write &&
           WriteFraction == other.WriteFraction;
  }
};

// The file's stamp now; false when it cannot be opened for reading.
bool StampOf(FileSystem& files, const std::string& path, FileStamp* stamp);

class Api {
 public:
  explicit Api(const ServeOptions& options);
  ~Api();

  // GET path (without the query) with the query's decoded parameters.
  ApiAnswer Get(const std::string& path, const std::map<std::string, std::string>& query);
  // POST path with its body, a JSON object.
  ApiAnswer Post(const std::string& path, const Json& body);

  // How many sessions are kept at most: the least recently used goes first.
  static constexpr std::size_t MostSessions = 64;

 private:
  struct Session;
  Session* FindSession(const Json& name, ApiAnswer* refusal);
  ApiAnswer Images();
  ApiAnswer Open(const Json& body);
  ApiAnswer Config(Session& session, const char* format, Json extra);
  ApiAnswer Edit(const Json& body);
  ApiAnswer Save(const Json& body);
  ApiAnswer Export(const std::map<std::string, std::string>& query);
  // Saves the session's configuration into target (nullptr: its image in
  // place), reading the image again under the save's lock; false with the
  // refusal when the file changed since the session read it or the save
  // failed.
  bool SaveInto(Session& session, const char* target, ApiAnswer* refusal);
  // The page's own calls (page_api.cpp).
  ApiAnswer Pages();
  ApiAnswer Image(const std::map<std::string, std::string>& query);
  ApiAnswer Platform(const Json& body);
  ApiAnswer Register(const Json& body);
  ApiAnswer Visit(const Json& body);
  ApiAnswer PanelList();
  ApiAnswer Panel(const Json& body);
  ApiAnswer SaveAs(const Json& body);
  ApiAnswer Diff(const Json& body);
  ApiAnswer Configure(const Json& body);
  ApiAnswer Picture(const std::map<std::string, std::string>& query);
  ApiAnswer TextConfig(const std::map<std::string, std::string>& query);
  ApiAnswer ApplyText(const Json& body);
  // What the pages show besides the settings' values: the texts of the
  // controls that only show a value, the captions that change, the controls
  // that take no entry now and the platform chosen.
  Json View(Session& session);
  // The image a list id names, or -1.
  int ImageOfId(const Json& id) const;
  // After a change: what the pages recompute; onPage (an entry of a page's
  // control, a predefined panel) also the Panel page's optional boxes as
  // its rules leave them, which -s and -c leave alone.
  static void Recompute(Session& session, SettingId changed, bool onPage);

  const ServeOptions& Options;
  std::vector<std::string> Served;               // the images named, then those saved as
  std::list<std::unique_ptr<Session>> Sessions;  // most recently used first
};

}  // namespace qvd::serve
