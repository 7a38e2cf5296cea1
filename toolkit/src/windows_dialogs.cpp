/*
 * Shows the Windows shell's open and save dialogs and returns the chosen path, or nullopt when the
 * user cancels or a needed step fails. Each request enters COM on the calling thread, creates the
 * dialog, sets its options and start folder, then hands it to run(), which blocks until the dialog
 * closes. The COM scope is declared before the interface pointers, so they are released first and
 * COM is left last.
 */
#include "native_dialogs.hpp"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <string>

namespace toolkit {
namespace {

// Releases a COM interface when the scope ends.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // For calls that write a new interface pointer. It does not release one already held, so use
    // it only on an empty ComPtr.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread, for as long as the dialog is open.
class ComScope {
public:
    // S_FALSE, meaning COM was already initialised on this thread, also counts as success and must
    // be balanced by CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be.
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

void start_in(IFileDialog* dialog, const std::filesystem::path& folder) {
    std::error_code error;
    // With an error_code, a folder that cannot be queried counts as no directory instead of
    // throwing, and the dialog keeps its own starting place.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return;
    ComPtr<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(item.out()))))
        dialog->SetFolder(item.operator->());
}

std::optional<std::filesystem::path> run(IFileDialog* dialog) {
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Local files only: the program saves beside the file, which needs a real folder.
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    if (FAILED(dialog->Show(GetActiveWindow()))) return std::nullopt; // cancelled too
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
    PWSTR name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return std::nullopt;
    std::filesystem::path chosen(name);
    // The shell allocated the name and leaves it to the caller to free; the path holds its own
    // copy by now.
    CoTaskMemFree(name);
    return chosen;
}

class WindowsDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder) override {
        const ComScope com;
        ComPtr<IFileOpenDialog> dialog;
        if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(dialog.out()))))
            return std::nullopt;
        dialog->SetTitle(L"Open File");
        DWORD options = 0;
        // Read first so that the new flag is added to the dialog's defaults instead of replacing
        // them.
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_FILEMUSTEXIST);
        start_in(dialog.operator->(), folder);
        return run(dialog.operator->());
    }

    std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                   std::string_view suggested_name) override {
        const ComScope com;
        ComPtr<IFileSaveDialog> dialog;
        if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                    reinterpret_cast<void**>(dialog.out()))))
            return std::nullopt;
        dialog->SetTitle(L"Save File");
        DWORD options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_OVERWRITEPROMPT);
        start_in(dialog.operator->(), folder);
        if (!suggested_name.empty()) {
            // Going through u8string makes path read the name as UTF-8; plain char would be
            // decoded in the system's code page.
            const std::u8string name(suggested_name.begin(), suggested_name.end());
            dialog->SetFileName(std::filesystem::path(name).c_str());
        }
        return run(dialog.operator->());
    }
};

} // namespace

std::unique_ptr<Dialogs> make_native_dialogs() {
    return std::make_unique<WindowsDialogs>();
}

} // namespace toolkit
