/*
 * Fills a tree of volumes, folders and files lazily, one level at a time. A closed item that can
 * be opened holds a blank placeholder child, which gives it an expand button; expanding replaces
 * it with entries read from disk, and collapsing throws them away again. Paths are not stored but
 * rebuilt from the item texts, so an entry's text has to stay its exact name. Expanding and
 * selecting both ask Stale first and stop when it has changed the tree.
 */
#include "markwell/FileBrowserBar.h"

#include "compat/text/Text.h"
#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;
namespace fs = compat::fs;

namespace {

constexpr int kTreeId = 105;
// Positions in the image list the constructor sets: 6 is "folder" and 5 is "folder-open".
// DriveImage uses 0 to 4 of the same list, so reordering it means changing all three places.
constexpr int kFolderImage = 6;
constexpr int kFolderSelectedImage = 5;

int DriveImage(fs::VolumeKind kind) {
    switch (kind) {
    case fs::VolumeKind::Removable:
        return 1;
    case fs::VolumeKind::CdRom:
        return 2;
    case fs::VolumeKind::Network:
        return 3;
    case fs::VolumeKind::RamDisk:
        return 4;
    default:
        return 0;
    }
}

bool RemovableKind(fs::VolumeKind kind) {
    return kind == fs::VolumeKind::Removable || kind == fs::VolumeKind::CdRom;
}

// Inside a readable folder the entries "." and ".." count, so any folder that can be read has an entry.
bool HasAnyEntry(const std::string& path) {
    std::vector<fs::FolderEntry> entries;
    return fs::ListFolder(path, entries);
}

} // namespace

// The tree stays empty until FillDrives is called. The handlers capture `this`, so the bar has to
// live as long as its pane and tree can send events.
FileBrowserBar::FileBrowserBar(ui::MdiParentFrame* frame,
                               std::function<void(const std::u16string&)> openDocument,
                               std::function<void(int, int)> notifyMain)
    : openDocument_(std::move(openDocument)), notifyMain_(std::move(notifyMain)) {
    pane_ = frame->CreateDockPane(u"File Browser", ui::DockSide::Left, {200, 200});
    pane_->SetText(u"File Browser");
    const ui::Size s = pane_->ClientSize();
    tree_ = frame->Kit().CreateTreeView(pane_, kTreeId, {5, 5, s.width - 5, s.height - 5}, false);
    tree_->SetImages({"drive-harddisk", "drive-removable-media", "media-optical", "folder-remote",
                      "drive-multidisk", "folder-open", "folder"},
                     16);
    pane_->onSize = [this] {
        const ui::Size size = pane_->ClientSize();
        tree_->SetRect({5, 5, size.width - 5, size.height - 5});
    };
    tree_->onItemExpanding = [this](ui::TreeItem item, bool expanding) { OnItemExpanding(item, expanding); };
    tree_->onSelChanged = [this](ui::TreeItem item) { OnSelChanged(item); };
    tree_->onDoubleClick = [this] { OnDoubleClick(); };
    tree_->onSetFocus = [this] {
        if (notifyMain_) notifyMain_(kEditMenuNotify, 0);
    };
}

FileBrowserBar::~FileBrowserBar() = default;

void FileBrowserBar::FillDrives(const std::vector<fs::Volume>& volumes) {
    tree_->DeleteAllItems();
    // The map is keyed by tree items, so it has to be emptied together with the tree; a leftover
    // key would make IsDrive answer for an item that is gone.
    drives_.clear();
    for (const fs::Volume& v : volumes) {
        const int image = DriveImage(v.kind);
        const ui::TreeItem item =
            tree_->InsertItem(ui::kNoItem, compat::text::FromUtf8(v.path), image, image);
        Drive drive{v.kind};
        // A removable drive gets its expand button even when nothing can be read, since a medium
        // may be put in later. Other volumes get one only when readable, and their serial stays
        // -1.
        if (RemovableKind(v.kind)) {
            drive.serial = volumeSerial(v.path);
            drives_[item] = drive;
            AddPlaceholder(item);
        } else {
            drives_[item] = drive;
            if (HasAnyEntry(v.path)) AddPlaceholder(item);
        }
    }
}

// Collects the texts from the item up to its volume, then joins them in reverse. For "/", "home",
// "a" the volume already ends in a slash, so none is doubled and the result is "/home/a".
std::string FileBrowserBar::ItemPath(ui::TreeItem item) const {
    std::vector<std::string> steps;
    for (ui::TreeItem i = item; i != ui::kNoItem; i = tree_->ParentItem(i))
        steps.push_back(compat::text::ToUtf8(tree_->ItemText(i)));
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += *it;
    }
    return path;
}

ui::TreeItem FileBrowserBar::DriveOf(ui::TreeItem item) const {
    ui::TreeItem drive = item;
    while (tree_->ParentItem(drive) != ui::kNoItem)
        drive = tree_->ParentItem(drive);
    return drive;
}

// Stores the serial just read, so a swap is reported once: stored 7 and now 9 answers true, and
// the next call false. An unreadable medium (below 0) answers true on every call, while going from
// -1 to 9 answers false, as there was no earlier medium to differ from.
bool FileBrowserBar::MediumChanged(ui::TreeItem item) {
    auto it = drives_.find(DriveOf(item));
    if (it == drives_.end() || !RemovableKind(it->second.kind)) return false;
    const std::int64_t serial = volumeSerial(ItemPath(it->first));
    const std::int64_t stored = it->second.serial;
    it->second.serial = serial;
    if (serial < 0) return true;
    return !(serial == stored || stored < 0);
}

void FileBrowserBar::AddPlaceholder(ui::TreeItem item) {
    tree_->InsertItem(item, u"", 0, 0);
}

void FileBrowserBar::DeleteChildren(ui::TreeItem item) {
    for (ui::TreeItem c : tree_->ChildItems(item))
        tree_->DeleteItem(c);
}

void FileBrowserBar::AddFolders(ui::TreeItem item) {
    std::vector<fs::FolderEntry> entries;
    const std::string path = ItemPath(item);
    if (!fs::ListFolder(path, entries)) {
        // A drive that can't be read gets its expand button back, so the user can try again; an
        // unreadable folder is left without one.
        if (IsDrive(item)) AddPlaceholder(item);
        return;
    }
    for (const fs::FolderEntry& e : entries) {
        if (!e.isFolder) continue;
        const ui::TreeItem child =
            tree_->InsertItem(item, compat::text::FromUtf8(e.name), kFolderImage, kFolderSelectedImage);
        tree_->SetItemData(child, kAttributeDirectory | (e.readOnly ? kAttributeReadOnly : 0));
        // This lists every subfolder once just to decide on its button. The child's text must
        // already be in the tree, because ItemPath reads it from there.
        if (HasAnyEntry(ItemPath(child))) AddPlaceholder(child);
    }
}

void FileBrowserBar::AddFiles(ui::TreeItem item) {
    std::vector<fs::FolderEntry> entries;
    if (!fs::ListFolder(ItemPath(item), entries)) {
        if (IsDrive(item)) AddPlaceholder(item);
        return;
    }
    // Folder items carry the directory bit, so the ones AddFolders has just inserted survive, and
    // only other children are cleared before the files go in.
    for (ui::TreeItem c : tree_->ChildItems(item))
        if (!(tree_->ItemData(c) & kAttributeDirectory)) tree_->DeleteItem(c);
    for (const fs::FolderEntry& e : entries) {
        if (e.isFolder) continue;
        const ui::TreeItem child =
            tree_->InsertItem(item, compat::text::FromUtf8(e.name), kFileImage, kFileImage);
        tree_->SetItemData(child, e.readOnly ? kAttributeReadOnly : 0);
    }
}

// After true the item itself may have been deleted, so callers must not touch it again. Volumes
// are never removed here, even when their path is gone.
bool FileBrowserBar::Stale(ui::TreeItem item) {
    if (MediumChanged(item)) {
        // Another medium: the drive's branch collapses to an expand button.
        const ui::TreeItem drive = DriveOf(item);
        tree_->Collapse(drive);
        DeleteChildren(drive);
        AddPlaceholder(drive);
        return true;
    }
    if (!IsDrive(item) && !fs::PathExists(ItemPath(item))) {
        tree_->DeleteItem(item);
        return true;
    }
    return false;
}

void FileBrowserBar::OnItemExpanding(ui::TreeItem item, bool expanding) {
    if (Stale(item)) return;
    DeleteChildren(item);
    if (expanding) {
        // Folders go in before files, which puts them first in the branch.
        AddFolders(item);
        AddFiles(item);
    } else if (IsDrive(item) || HasAnyEntry(ItemPath(item))) {
        AddPlaceholder(item);
    }
}

void FileBrowserBar::OnSelChanged(ui::TreeItem item) {
    if (item == ui::kNoItem) return;
    if (Stale(item)) return;
    const bool hasChildren = tree_->FirstChild(item) != ui::kNoItem;
    // An open branch is left alone. For the rest, the expand button is brought in line with the
    // disk: added when the folder has become readable, removed when it no longer is.
    if (tree_->IsExpanded(item) && hasChildren) return;
    const bool anyEntry = HasAnyEntry(ItemPath(item));
    if (anyEntry && !hasChildren) {
        AddPlaceholder(item);
        pane_->Refresh();
    } else if (!anyEntry && hasChildren) {
        DeleteChildren(item);
    }
}

void FileBrowserBar::OnDoubleClick() {
    const ui::TreeItem item = tree_->Selection();
    if (item == ui::kNoItem || (tree_->ItemData(item) & kAttributeDirectory)) return;
    if (openDocument_) openDocument_(compat::text::FromUtf8(ItemPath(item)));
}

} // namespace markwell
