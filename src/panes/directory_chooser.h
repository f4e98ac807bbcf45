// The folder chooser: the path in an edit box the user may type into, the drives with their
// labels in one tree and the chosen drive's folders in another. Pages put it in their content
// area (its own OK and Cancel hidden) or show it on its own with them; both send command
// ID_DIRECTORY_DONE to the parent, OK after setting the accepted flag.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/window.h"

namespace panes {

// One entry of the drive tree: the drive letter with its colon, then the label of its type, and
// the picture of the chooser's image list.
struct DriveEntry {
    std::wstring text;
    int picture = 0;
};
// "C:" and the drive type as GetDriveTypeW gives it; no entry for DRIVE_NO_ROOT_DIR (false).
bool MakeDriveEntry(wchar_t letter, UINT driveType, DriveEntry& entry);

// The folders directly in `folder` (no trailing backslash) that are not hidden, without "." and
// "..", sorted by name (case ignored). Folders whose path would pass the path limit are left out.
std::vector<std::wstring> VisibleSubfolders(const std::wstring& folder);

class CDirectory : public fw::Window {
public:
    // Pictures of both trees.
    enum Picture : int { kPictureFolder = 0, kPictureFolderOpen = 1, kPictureFloppy = 2, kPictureDrive = 3, kPictureDisc = 4 };

    explicit CDirectory(document::CTarvexDoc& doc) : doc_(doc) {}
    // A child window with the number `id`; `ownButtons` shows its OK and Cancel.
    bool CreateChooser(HWND parent, int id, bool ownButtons);

    // The text of the edit box: the chosen path, or what the user typed.
    std::wstring Path() const;
    void SetPath(const std::wstring& path);
    // The next time the chooser is shown it opens on this path's drive with the path in its edit
    // box, rather than on the entry after the first drive (for a caller that has a folder).
    void OpenAt(const std::wstring& path) { openAt_ = path; }
    bool Accepted() const { return accepted_; }

    fw::TreeView Drives() const { return drives_; }
    fw::TreeView Folders() const { return folders_; }
    // Fills the drive tree anew and selects the entry after the first (the only one when
    // there is no other).
    void FillDrives();

protected:
    void OnCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int width, int height) override;
    void OnPaint(HDC dc, const PAINTSTRUCT& ps) override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void DriveChosen(HTREEITEM item);
    void FolderChosen(HTREEITEM item);
    void ExpandFirstTime(HTREEITEM item);
    // The full path of a folder item: the drive, then each folder from the top, each after a
    // backslash.
    std::wstring FolderPath(HTREEITEM item) const;
    void AddFolders(HTREEITEM parent, const std::wstring& path, bool withChildren);

    document::CTarvexDoc& doc_;
    fw::TreeView drives_;
    fw::TreeView folders_;
    fw::ImageList images_;
    fw::Font font_;
    fw::Brush background_;
    COLORREF colour_ = 0;
    std::wstring drive_;  // "C:" of the drive whose folders show
    bool accepted_ = false;
    std::wstring openAt_;  // see OpenAt; used once
};

}  // namespace panes
