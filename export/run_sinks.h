// The host's presenter and logger for one run, with silent stand-ins for the ones it left out,
// and the text of an error the driver logs.
#pragma once

#include <exception>
#include <string>

#include "api/export_interfaces.h"

namespace Morwick::detail {

class RunSinks {
 public:
  RunSinks(IProgressPresenter* presenter, ILogger* logger);
  IProgressPresenter& Presenter() { return *_presenter; }
  ILogger& Logger() { return *_logger; }

 private:
  class SilentPresenter : public IProgressPresenter {
   public:
    void SetCurrentProgressValue(double) override {}
    void SetCurrentProgressLabel(const std::u16string&) override {}
    void SetOverAllProgressValue(double) override {}
    void SetOverAllFoldersLabel(const std::u16string&) override {}
    void SetOverAllItemsLabel(const std::u16string&) override {}
    void SetProgressMessage(const std::u16string&) override {}
    void SetCancelable(ICancelable*) override {}
    bool WantsItemText() override { return false; }
  };
  class SilentLogger : public ILogger {
   public:
    void WriteLog(const std::u16string&) override {}
  };

  SilentPresenter _silentPresenter;
  SilentLogger _silentLogger;
  IProgressPresenter* _presenter;
  ILogger* _logger;
};

// The message of the error: the access layer's own text, or what() read as UTF-8.
std::u16string ErrorText(const std::exception_ptr& error);

}  // namespace Morwick::detail
