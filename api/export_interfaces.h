// What the host implements to watch an export, and what it holds to run and cancel one.
#pragma once

#include <optional>
#include <string>

#include "api/export_enums.h"

namespace Morwick {

class MAPIFolder;
class AddressBookContainer;

class ICancelable {
 public:
  virtual ~ICancelable() = default;
  virtual void Cancel() = 0;
};

// One selected item of ExportSettings::ExportItems.
class IExportItem {
 public:
  virtual ~IExportItem() = default;
};

// Accepted for hosts that show per-item states; the agent never calls it.
class IExportItemHandler {
 public:
  virtual ~IExportItemHandler() = default;
  virtual void NotifyStatusChanged(ExportStatus newStatus, IExportItem* forThis) = 0;
};

class IExportItemMAPIFolder : public IExportItem {
 public:
  virtual MAPIFolder* Folder() const = 0;
};

class IExportItemABContainer : public IExportItem {
 public:
  virtual AddressBookContainer* ABContainer() const = 0;
};

// Called on the thread that runs DoExport; a host with a user-interface thread marshals the
// calls itself.
class IProgressPresenter {
 public:
  virtual ~IProgressPresenter() = default;
  // Percent of the current folder done, or -1 while its contents are queried; not clamped.
  virtual void SetCurrentProgressValue(double value) = 0;
  virtual void SetCurrentProgressLabel(const std::u16string& label) = 0;
  virtual void SetOverAllProgressValue(double value) = 0;
  virtual void SetOverAllFoldersLabel(const std::u16string& label) = 0;
  virtual void SetOverAllItemsLabel(const std::u16string& label) = 0;
  virtual void SetProgressMessage(const std::u16string& message) = 0;
  // Never set by the agent: the host holds the agent and cancels it itself.
  virtual void SetCancelable(ICancelable* cancelable) = 0;
  // Asked before each item: whether its texts (progress message, current and overall labels)
  // would be shown if set now. The agent builds none when not, so a quiet host, or one that
  // redraws a few times a second, costs no text for the items it does not show.
  virtual bool WantsItemText() { return true; }
  // Before an item of a mail folder is written as a contact or an event; every other item is of
  // its folder's kind. Told whether or not texts are wanted.
  virtual void SetItemKind(ExportedItemKind kind) { static_cast<void>(kind); }
};

class ILogger {
 public:
  virtual ~ILogger() = default;
  // Finished text with its own CR LF line ends; one call may hold several lines.
  virtual void WriteLog(const std::u16string& logString) = 0;
};

class IExportAgent : public ICancelable {
 public:
  // Runs the whole selection on the calling thread. Cancel may come from any other thread
  // meanwhile. A null presenter or logger is allowed: nothing is shown then.
  virtual ExportResult DoExport(IProgressPresenter* progressPresenter, IExportItemHandler* exportItemHandler,
                                ILogger* logger, const std::optional<std::u16string>& fullConversionReportPath) = 0;
  // The agent holds nothing once DoExport has returned; kept for hosts that call it.
  virtual void Dispose() = 0;
};

}  // namespace Morwick
