/*
 * Carries out one operator command by sending REST requests with the master key and printing the
 * replies. RunAdmin picks the branch by verb and argument count, Operator sends the requests, and
 * LoadObjects and ErrorText serve the counter commands and the error messages. Results go to out
 * and problems to err. The exit code is 2 when the command or its files are unusable, 1 when the
 * backend refuses or cannot be reached, and 0 on success.
 */
#include "tools/admin/admin.h"

#include <nlohmann/json.hpp>

#include "server/api/shared_objects.h"
#include "server/http/http_client.h"

namespace tools {

namespace {

using json = nlohmann::json;

// Holds the connection and the keys for one command, so the branches of RunAdmin deal only with
// paths, bodies and status codes.
class Operator {
 public:
  explicit Operator(const AdminTarget& target) : target_(target), client_(target.host, static_cast<uint16_t>(target.port)) {}

  // The reply parsed, or null with the reason in err when the request failed.
  json Call(const std::string& method, const std::string& path, const json& body, std::ostream& err, int* status) {
    // A null body is sent as empty text; dump() would turn it into the word null.
    server::HttpResponse r = client_.Send(method, path, body.is_null() ? "" : body.dump(),
                                          {{"X-Parse-Application-Id", target_.appId}, {"X-Parse-Master-Key", target_.masterKey}});
    *status = r.status;
    // Status 0 means that no HTTP reply came, and the body then holds the reason. It is printed
    // here, and the caller adds its own line because 0 is not the status it expects.
    if (r.status == 0) {
      err << "cannot reach the backend at " << target_.host << ":" << target_.port << ": " << r.body << "\n";
      return nullptr;
    }
    // Parsing without exceptions: a body that is not JSON becomes null, which ErrorText reports as
    // "no answer".
    json parsed = json::parse(r.body, nullptr, false);
    return parsed.is_discarded() ? json(nullptr) : parsed;
  }

 private:
  AdminTarget target_;
  server::HttpClient client_;
};

// Appends the objects of all files in order and stops at the first file that fails. Repeats are
// kept, and files that together name no object count as an error.
bool LoadObjects(const std::vector<std::string>& files, std::vector<server::SharedObject>* objects, std::ostream& err) {
  for (const auto& file : files) {
    std::string error;
    auto loaded = server::LoadSharedObjects(file, &error);
    if (!loaded) {
      err << error << "\n";
      return false;
    }
    objects->insert(objects->end(), loaded->begin(), loaded->end());
  }
  if (objects->empty()) {
    err << "no shared objects named (give the shot catalogue, the build settings or a list file)\n";
    return false;
  }
  return true;
}

std::string ErrorText(const json& reply) {
  // value() throws on anything but an object, so a null reply is sorted out first.
  return reply.is_object() ? reply.value("error", "unknown error") + " (code " + std::to_string(reply.value("code", 0)) + ")"
                           : "no answer";
}

}  // namespace

int RunAdmin(const AdminTarget& target, const std::vector<std::string>& command, std::ostream& out, std::ostream& err) {
  if (command.empty()) {
    err << "commands: gift-create CODE AMOUNT | gift-list | counters-create FILE... | counters-show FILE...\n";
    return 2;
  }
  Operator op(target);
  int status = 0;
  const std::string& verb = command[0];
  if (verb == "gift-create" && command.size() == 3) {
    char* end = nullptr;
    long amount = std::strtol(command[2].c_str(), &end, 10);
    // The whole argument must be digits: "12x" leaves end at the x, an empty argument gives 0, and
    // "-5" is not positive, so all three are refused.
    if (*end != '\0' || amount <= 0) {
      err << "the amount is a positive whole number\n";
      return 2;
    }
    json reply = op.Call("POST", "/1/classes/GiftCode", {{"Code", command[1]}, {"Amount", amount}}, err, &status);
    if (status != 201) {
      err << "gift code not created: " << ErrorText(reply) << "\n";
      return 1;
    }
    out << "created gift code " << command[1] << " (" << amount << " diamonds) as " << reply["objectId"].get<std::string>() << "\n";
    return 0;
  }
  if (verb == "gift-list" && command.size() == 1) {
    // Oldest codes first, and at most 1000 of them.
    json reply = op.Call("GET", "/1/classes/GiftCode?order=createdAt&limit=1000", nullptr, err, &status);
    if (status != 200) {
      err << "cannot list gift codes: " << ErrorText(reply) << "\n";
      return 1;
    }
    for (const auto& code : reply["results"]) {
      out << code["objectId"].get<std::string>() << "\t" << code.value("Code", "") << "\t" << code.value("Amount", 0) << "\t"
          << code["createdAt"].get<std::string>() << "\n";
    }
    return 0;
  }
  if ((verb == "counters-create" || verb == "counters-show") && command.size() >= 2) {
    std::vector<server::SharedObject> objects;
    // The files are loaded before the first request, so a bad file ends the command with nothing
    // created.
    if (!LoadObjects({command.begin() + 1, command.end()}, &objects, err)) return 2;
    // A failed object does not stop the loop; the others are still handled, and the count decides
    // the exit code at the end.
    int failures = 0;
    for (const auto& object : objects) {
      if (verb == "counters-create") {
        // The object is created under the id from the file and not under one the backend picks, so
        // counters-show can later fetch it by the same id.
        json reply = op.Call("POST", "/1/classes/" + object.className, {{"objectId", object.objectId}}, err, &status);
        if (status == 201) {
          out << "created " << object.className << "/" << object.objectId << "\n";
        } else if (status == 400 && reply.value("code", 0) == 137) {
          // Status 400 with code 137 is taken to mean that the object is already there. It is no
          // failure, so the command can be repeated after a partial run.
          out << "exists  " << object.className << "/" << object.objectId << "\n";
        } else {
          err << object.className << "/" << object.objectId << ": " << ErrorText(reply) << "\n";
          ++failures;
        }
      } else {
        json reply = op.Call("GET", "/1/classes/" + object.className + "/" + object.objectId, nullptr, err, &status);
        if (status != 200) {
          err << object.className << "/" << object.objectId << ": " << ErrorText(reply) << "\n";
          ++failures;
          continue;
        }
        out << object.className << "/" << object.objectId;
        for (const auto& [key, value] : reply.items()) {
          // Leaves out the id and the two timestamps, so that the line shows the counters
          // themselves.
          if (key != "objectId" && key != "createdAt" && key != "updatedAt") out << " " << key << "=" << value.dump();
        }
        out << "\n";
      }
    }
    return failures == 0 ? 0 : 1;
  }
  err << "unknown command or wrong arguments: " << verb << "\n";
  return 2;
}

}  // namespace tools
