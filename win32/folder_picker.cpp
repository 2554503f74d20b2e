// The folder chooser through IFileOpenDialog: folders only, and only those that have a path
// (not libraries or other shell places without one).
#include "folder_picker.h"

#include <objbase.h>
#include <shobjidl.h>

namespace hushtail::win32 {

namespace {

// Releases a COM interface at the end of the scope.
template <typename Interface>
class ComRef {
  public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface** Out() { return &pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

// Frees a string the shell allocated.
class CoString {
  public:
    ~CoString() { ::CoTaskMemFree(text_); }
    PWSTR* Out() { return &text_; }
    PCWSTR Get() const { return text_; }

  private:
    PWSTR text_ = nullptr;
};

}  // namespace

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title) {
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(dialog.Out())))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(title.c_str());
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt;  // cancelled, or no dialog
    }
    ComRef<IShellItem> item;
    CoString path;
    if (FAILED(dialog->GetResult(item.Out())) ||
        FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.Out())) || path.Get() == nullptr) {
        return std::nullopt;
    }
    return std::wstring(path.Get());
}

}  // namespace hushtail::win32
