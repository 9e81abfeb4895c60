// Every mail folder of a store file written by the mail writer, in mbox style (the whole
// folder as one file) and in EML style (one text per message), and read back by the strict
// reader: no defect, every message of the mbox file found, every attachment at every depth
// byte for byte as the store gives it, every embedded message a message/rfc822 part holding a
// message of its own. Failures are reported as non-fatal test failures naming the folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::mime_test {

struct StoreWalkCounts {
  std::size_t folders = 0;
  std::size_t messages = 0;
  std::size_t attachments = 0;
  std::size_t embedded = 0;
};

enum class StoreWalk { kWalked, kNotOpened };

// The whole stream from its start.
std::string ReadStream(IStream* stream);
// PR_HASATTACH: the writer writes attachments only for a message that says it has some.
bool HasAttach(IMessage* message);

// MAPI must be started. kNotOpened when the store file cannot be opened through a PST session.
StoreWalk WalkStoreStrictly(const std::filesystem::path& storeFile, StoreWalkCounts& counts);

}  // namespace Morwick::mime_test
