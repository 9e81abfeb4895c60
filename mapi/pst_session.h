// A session over one PST file, through a temporary MAPI profile that holds only the file's PST
// service; the user's own profiles are left alone.
#pragma once

#include <cstdint>
#include <string>

#include "mapi/session.h"
#include "mapi/temp_profile_name.h"

namespace Morwick {

class PSTSession : public Session {
 public:
  // Takes the next session number of the process and names the profile after it; nothing is
  // done on the platform.
  explicit PSTSession(std::u16string pstFilePath);
  // A session left logged on is logged off, which deletes its profile.
  ~PSTSession() override;

  using Session::LogOn;
  // Creates the temporary profile (replacing one of the same name), adds and configures the
  // PST service for the file, then logs on to the profile. Returns with no session and no
  // error when the profile or its service cannot be made ready; raises MapiAccessError for a
  // service that cannot be created, no service table, a cancelled password prompt and a
  // refused logon.
  void LogOn(std::uint64_t ulUIParam, SessionLogonFlags logonFlags);
  // The code page of 8-bit text in an old (ANSI) file whose messages do not name their own; the
  // file's service in the profile carries it from the next LogOn. 0, the default, leaves it to
  // each message's locale.
  void SetAnsiCodePage(std::uint32_t codePage) { thisAnsiCodePage = codePage; }
  std::uint32_t AnsiCodePage() const { return thisAnsiCodePage; }
  // Logs off and deletes the temporary profile.
  void Logoff(std::uint64_t ulUIParam, SessionLogoffFlags logoffFlags) override;
  // Frees the profile names; neither logs off nor deletes the profile.
  void Dispose();

  const std::u16string& PSTFilePath() const { return thisPSTFilePath; }
  std::int32_t SessionUID() const { return thisSessionUID; }
  // The temporary profile's name: the prefix, then the session number in decimal.
  const std::string& ProfileNameA() const { return thisTempProfileNameA; }
  const std::u16string& ProfileNameW() const { return thisTempProfileNameW; }

  // The last session number handed out in this process.
  static std::int32_t MaxSessionUID();

 protected:
  // An OST's store has no display name: it goes by the file's name without its extension.
  std::u16string NameOfUnnamedStore() const override;

 private:
  void DeleteProfile();

  std::u16string thisPSTFilePath;
  std::int32_t thisSessionUID = 0;
  std::uint32_t thisAnsiCodePage = 0;
  std::string thisTempProfileNameA;
  std::u16string thisTempProfileNameW;
  // True from the first CreateProfile attempt until the profile is deleted again.
  bool _profileMayExist = false;
};

}  // namespace Morwick
