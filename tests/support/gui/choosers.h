// wxTEST_DIALOG expectations for the file and directory choosers: they record what the chooser
// showed and answer it with a path, or cancel it when the path is empty.
#pragma once

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include <string>
#include <vector>

struct qzSeenChooser {
    int shown = 0;
    std::string message, directory, wildcard;
    long style = 0;
    wxWindow* parent = nullptr;
};

// The folder a native chooser opens in.
std::string qzChooserFolder(wxWindow* dialog);

// The names a shown native file chooser lists in its file view, in its order; empty while it
// is still reading its folder.
std::vector<std::string> qzChooserListedNames(wxWindow* dialog);

class qzExpectFileChooser : public wxExpectModalBase<wxFileDialog, qzExpectFileChooser> {
  public:
    // A chosen path must name an existing file: the native chooser only selects those.
    qzExpectFileChooser(qzSeenChooser* seen, std::string path)
        : seen_(seen), path_(std::move(path)) {}

  protected:
    int OnInvoked(wxFileDialog* dialog) const override;

  private:
    qzSeenChooser* seen_;
    std::string path_;
};

class qzExpectDirChooser : public wxExpectModalBase<wxDirDialog, qzExpectDirChooser> {
  public:
    qzExpectDirChooser(qzSeenChooser* seen, std::string path)
        : seen_(seen), path_(std::move(path)) {}

  protected:
    int OnInvoked(wxDirDialog* dialog) const override;

  private:
    qzSeenChooser* seen_;
    std::string path_;
};
