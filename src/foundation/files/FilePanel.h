#pragma once

#include "foundation/files/CPath.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// Asks the user for a file or folder.
//
//     if (const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Save, .types = {{name, {L"qmk"}}}}))
//         create(chosen.path());
struct FilePanel {
    enum class Kind { Open, OpenMany, OpenFileOrFolder, Folder, Save };

    struct Type {
        std::wstring name;
        // Without the dot; none means every file. A folder that has one of them is chosen like a file.
        std::vector<std::wstring> extensions;
    };

    Kind kind = Kind::Open;
    std::wstring title;
    // The title of the default button; empty for the usual one.
    std::wstring button;
    // What the file is for, such as "Import" or "Export": panels of one purpose open in the folder that the
    // last of them chose from, even in a later run.
    std::string purpose;
    // Where the panel opens when its purpose has no folder yet. Empty for the folder that the last panel
    // without a purpose chose from, at first the user's documents.
    CPath folder;
    // The proposed file name.
    std::wstring name;
    // The user picks among these. A saved file's name always ends in an extension of the picked type.
    std::vector<Type> types;
    int type = 0;
    // Further controls, shown below the file name. They stay the caller's, who reads them afterwards.
    QWidget* accessory = nullptr;
    // The window to which it is modal; null for the active one, with the whole application waiting.
    QWidget* parent = nullptr;
    // For a file to save: the path that the name entered stands for, where the panel's own controls say which
    // extension it takes (a library's or a package's), in place of the picked type's.
    std::function<CPath(const CPath& entered)> named;
    // Whether the path may be taken, asked before whether to replace what is there. One that may not has been
    // told to the user, and the panel shows again.
    std::function<bool(const CPath& path)> accepts;
};

struct FilePanelAnswer {
    std::vector<CPath> paths; // None when cancelled.
    int type = 0;             // An index into FilePanel::types.

    explicit operator bool() const { return !paths.empty(); }
    const CPath& path() const { return paths.front(); }
};

// The one way to show a file panel. When it answers a file to save that exists, the user has agreed to
// replace it. Main thread only.
FilePanelAnswer PresentFilePanel(FilePanel panel);

// Where the panel opens, as for a proposed name that is free there.
CPath OpeningFolder(const FilePanel& panel);

// Presents all file panels while it lives. With no presenter they are cancelled.
class ScopedFilePanelPresenter {
public:
    using Presenter = std::function<FilePanelAnswer(const FilePanel&)>;

    explicit ScopedFilePanelPresenter(Presenter presenter);
    ~ScopedFilePanelPresenter();
    ScopedFilePanelPresenter(const ScopedFilePanelPresenter&) = delete;
    ScopedFilePanelPresenter& operator=(const ScopedFilePanelPresenter&) = delete;

private:
    Presenter m_previous;
};
