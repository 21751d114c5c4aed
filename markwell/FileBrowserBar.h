// The "File Browser": a dockable pane of the main window with the machine's volumes, their folders and files
// in a tree; a double click on a file opens it as a document.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "compat/fs/Folders.h"
#include "compat/ui/Toolkit.h"

namespace markwell {

// Item data of folder and file items: their attributes as the system names them.
constexpr std::uintptr_t kAttributeReadOnly = 0x01;
constexpr std::uintptr_t kAttributeDirectory = 0x10;
// The image index of files: outside the list, so files show no picture.
constexpr int kFileImage = 99;

class FileBrowserBar {
public:
    FileBrowserBar(compat::ui::MdiParentFrame* frame, std::function<void(const std::u16string&)> openDocument,
                   std::function<void(int, int)> notifyMain);
    ~FileBrowserBar();

    compat::ui::DockPane* Pane() const { return pane_; }
    compat::ui::TreeView* Tree() const { return tree_; }

    // The volumes, read once when the bar is made (tests give their own).
    void FillDrives(const std::vector<compat::fs::Volume>& volumes);
    // The native path of an item: the texts from its volume down, joined by "/".
    std::string ItemPath(compat::ui::TreeItem item) const;
    // For removable and optical volumes: whether the medium changed since last seen.
    bool MediumChanged(compat::ui::TreeItem item);
    // How a volume's serial is read (tests count medium changes with it).
    std::function<std::int64_t(const std::string&)> volumeSerial = compat::fs::VolumeSerial;

    void OnItemExpanding(compat::ui::TreeItem item, bool expanding);
    void OnSelChanged(compat::ui::TreeItem item);
    void OnDoubleClick();

private:
    struct Drive {
        compat::fs::VolumeKind kind;
        std::int64_t serial = -1;
    };
    compat::ui::TreeItem DriveOf(compat::ui::TreeItem item) const;
    void AddPlaceholder(compat::ui::TreeItem item);
    void AddFolders(compat::ui::TreeItem item);
    void AddFiles(compat::ui::TreeItem item);
    void DeleteChildren(compat::ui::TreeItem item);
    // A changed medium or a vanished folder: the tree is mended and true answered.
    bool Stale(compat::ui::TreeItem item);
    bool IsDrive(compat::ui::TreeItem item) const { return drives_.count(item) != 0; }

    compat::ui::DockPane* pane_;
    compat::ui::TreeView* tree_;
    std::function<void(const std::u16string&)> openDocument_;
    std::function<void(int, int)> notifyMain_;
    std::map<compat::ui::TreeItem, Drive> drives_;
};

} // namespace markwell
