// Real store files exported whole: every message of every mail folder reaches the output, and
// GMime reads back as many messages as were written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/mail_export_agent_factory.h"
#include "export/export_testutil.h"
#include "mapi/enums.h"
#include "mapi/store_file_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::testing {
namespace {

// Exchange cache files have a sample folder of their own.
fs::path SamplePath(const char* name) {
  return fs::path(TESSALY_TESTDATA_DIR) / (fs::path(name).extension() == ".ost" ? "ost" : "pst") / name;
}

class PstSampleExport : public ExportTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    file.reset();
    ExportTest::TearDown();
  }

  // Opens the file and selects the mail folders of its tree, or all its folders, top down;
  // gives the number of mail items.
  std::int64_t SelectFromFile(const fs::path& path, bool mailOnly) {
    file = StoreFile::Open(path);
    EXPECT_NE(file, nullptr) << path;
    if (!file) return 0;
    std::int64_t mail = 0;
    for (MAPIFolder* folder : file->Folders()) {
      const ContainerClass type = folder->DefaultItemType();
      const bool isMail = type == ContainerClass::Note || type == ContainerClass::Store;
      if (isMail) mail += folder->ContentCount;
      if (isMail || !mailOnly) Select({folder});
    }
    return mail;
  }

  // Items written, from the last overall label "Overall : Items [ n / total ]".
  std::int64_t ItemsWritten() const {
    const std::string& label = presenter.itemLabels.back();
    return std::stoll(label.substr(label.find('[') + 2));
  }

  std::unique_ptr<StoreFile> file;
};

TEST_P(PstSampleExport, EveryMailReachesTheMboxFilesAndReadsBack) {
  const fs::path path = SamplePath(GetParam());
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  const std::int64_t mail = SelectFromFile(path, true);
  ASSERT_GT(mail, 0);
  settings.PreserveFolderHierarchy = true;
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(ItemsWritten(), mail);
  std::int64_t separators = 0;
  for (const std::string& name : FilesBelow(Out())) {
    ASSERT_EQ(fs::path(name).extension(), ".mbox") << name;
    const int count = CountMboxMessages(Out() / name);
    separators += count;
#ifdef TESSALY_HAVE_GMIME
    EXPECT_EQ(GMimeSubjects(Out() / name, true).size(), static_cast<std::size_t>(count)) << name;
#endif
  }
  EXPECT_EQ(separators, mail);
}

TEST_P(PstSampleExport, EveryMailBecomesAnEmlFileThatReadsBack) {
  const fs::path path = SamplePath(GetParam());
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  const std::int64_t mail = SelectFromFile(path, true);
  ASSERT_GT(mail, 0);
  settings.PreserveFolderHierarchy = true;
  settings.MailFormat = MailFormatType::kExportFormatEML;
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(ItemsWritten(), mail);
  const std::vector<std::string> files = FilesBelow(Out());
  EXPECT_EQ(static_cast<std::int64_t>(files.size()), mail);
#ifdef TESSALY_HAVE_GMIME
  for (const std::string& name : files) EXPECT_EQ(GMimeSubjects(Out() / name, false).size(), 1u) << name;
#endif
}

// Contacts and events beside the mail: the run completes and every mail file it wrote, the
// calendar references included, reads back whole.
TEST_P(PstSampleExport, WholeFileCompletesAndEveryMailFileReadsBack) {
  const fs::path path = SamplePath(GetParam());
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  SelectFromFile(path, false);
  settings.PreserveFolderHierarchy = true;
  for (MailFormatType format : {MailFormatType::kExportFormatMBOX, MailFormatType::kExportFormatEML}) {
    settings.MailFormat = format;
    // A library has no console of its own: a whole run over a healthy store, calendars and
    // address lists included, leaves the host's standard output and error untouched, even with
    // the platform's default callbacks, which would print a notice there.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const ExportResult result = Run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, ExportResult::Completed) << Log();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }
#ifdef TESSALY_HAVE_GMIME
  for (const std::string& name : FilesBelow(Out())) {
    const fs::path file = Out() / name;
    if (file.extension() == ".mbox") {
      EXPECT_EQ(GMimeSubjects(file, true).size(), static_cast<std::size_t>(CountMboxMessages(file))) << name;
    } else if (file.extension() == ".eml") {
      EXPECT_EQ(GMimeSubjects(file, false).size(), 1u) << name;
    }
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Samples, PstSampleExport,
                         ::testing::Values("outlook-mixed.pst", "mixed-contacts-calendar.pst", "embedded-messages.pst",
                                           "single-mail.pst", "exchange-cache-small.ost"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace Morwick::testing
