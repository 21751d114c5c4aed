// The FTP road: the connection dialog, the "Open" dialog over a server's folders (navigate, make, rename
// and delete folders and files, properties, download the chosen file), and the properties sheet of a file
// or folder on the server.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/net/Ftp.h"
#include "compat/ui/Toolkit.h"
#include "markwell/Layout.h"

namespace markwell {

// Asks for server, user name and password; starts with "localhost", "anonymous" and the anonymous
// password of the settings every time. True after OK.
bool RunFtpConnectDialog(compat::ui::Widget* owner, std::u16string& server, std::u16string& user,
                         std::u16string& password);

struct FtpFileRecord {
    std::u16string server, name, location;
    long long size = -1; // -1: "n/a"
    std::time_t created = 0, modified = 0, accessed = 0;
    bool readOnly = false, hidden = false, system = false, archive = false, compressed = false;
    bool folder = false;
};

// "Monday, July 14,  2025 1:5:9  PM": the local time of a moment in the properties page's words.
std::u16string FtpDateText(std::time_t moment);
// The "%s Properties" sheet with its "General" page.
void ShowFtpFileProperties(compat::ui::Widget* owner, const FtpFileRecord& record);

// The name a downloaded file gets in the local folder: the server's name when it is a plain file name;
// nothing for names that could reach outside the folder ("..", separators, a drive colon).
std::optional<std::u16string> LocalFileName(const std::string& serverName);

class FtpFileDialog {
public:
    FtpFileDialog(std::string server, std::string user, std::string password, int port);
    ~FtpFileDialog();

    // IDOK with a downloaded file, IDCANCEL, or 0 when the server could not be reached.
    int Run(compat::ui::Widget* owner);
    const std::u16string& LocalPath() const { return localPath_; }
    const std::string& RemotePath() const { return remotePath_; }
    const std::string& CurrentFolder() const { return current_; }

    // Starts programs (a file opened "with" another program): program path and arguments, never a shell.
    static std::function<bool(const std::string&, const std::vector<std::string>&)> startProgram;

    // The dialog's commands and steps (the dialog's buttons, menus and list send them).
    bool OnCommand(int id);
    void ListFolder(const std::string& folder);
    void OpenStep();
    bool IsFolder(const std::string& name);
    compat::ui::ListView* List() const { return list_; }
    compat::ui::DialogWindow* Window() const { return dialog_; }

private:
    void OnInit();
    bool Download(const std::string& name, bool binary);
    void Delete();
    void Rename(const std::optional<std::u16string>& text);
    void NewFolder();
    void Up();
    void Properties();
    void ShowViewsMenu();
    void ContextMenu(compat::ui::Point screen);
    std::string SelectedName(bool* folder = nullptr) const;

    std::string server_, user_, password_;
    int port_;
    std::unique_ptr<compat::net::FtpClient> client_;
    bool connected_ = false;
    std::string start_, lastFolder_, current_;
    std::u16string localPath_, localFolder_;
    std::string remotePath_;
    bool doubleClick_ = false;
    std::vector<compat::net::FtpEntry> entries_;
    compat::ui::DialogWindow* dialog_ = nullptr;
    compat::ui::ComboBox* lookIn_ = nullptr;
    compat::ui::ListView* list_ = nullptr;
    compat::ui::TextEdit* fileName_ = nullptr;
    compat::ui::ComboBox* fileTypes_ = nullptr;
    compat::ui::ToolBar* toolBar_ = nullptr;
    AnchorTable anchors_;
};

} // namespace markwell
