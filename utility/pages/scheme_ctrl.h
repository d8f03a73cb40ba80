// The scheme control of the Gamma and the Overlay page: a grey panel titled
// "Schemes" with the list of named schemes and "Save as...", "Delete" and
// "Default". A scheme is a string value of the page's Schemes key, named as
// the scheme. The control loads the page's saved settings when it is made
// (and writes the defaults on the first run), loads and sends a chosen
// scheme, stores new ones and deletes them. The variants say what the
// settings are, how they read and write as text and how they reach the driver.
#pragma once

#include <new>
#include <string>

#include "utility/escape/escape_client.h"
#include "utility/pages/gamma_state.h"
#include "utility/pages/overlay_scheme.h"
#include "utility/registry_key.h"
#include "utility/window_object.h"

constexpr int kSchemeCtrlId = 96;
constexpr int kSchemeListId = 258;
constexpr int kSaveAsId = 513;
constexpr int kDeleteId = 514;
constexpr int kDefaultId = 515;

class SchemeCtrl : public WindowObject {
public:
    SchemeCtrl();
    ~SchemeCtrl() override;

    // Makes the (hidden) window at (x, y) of the page; its creation loads the
    // page's settings, so they are in the state block when this returns.
    HWND Create(HWND parentWindow, int x, int y, void* stateBlock);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The list's selection, -1 for none.
    int Selection() const;
    // The entry of that name (case-blind), -1 when none.
    int Find(const WCHAR* name) const;
    void ClearSelection();
    void EnableDelete(bool enable);
    // A string value, written with exactly its own bytes and terminator.
    static bool WriteString(RegistryKey* key, const WCHAR* name, const WCHAR* text);
    // A string value read into a buffer of `length` characters, terminated
    // inside it; false (the buffer as it was) when it cannot be read.
    static bool ReadString(RegistryKey* key, const WCHAR* name, WCHAR* buffer, size_t length);

    HWND list = nullptr;
    HWND deleteButton = nullptr;
    RegistryKey* mainKey;
    RegistryKey* schemesKey;
    void* data = nullptr;
    HWND parent = nullptr;
    WCHAR className[260];
    void* state = nullptr;

protected:
    // What a variant does with its settings.
    virtual void StartUp() = 0;
    virtual const WCHAR* MainKeyPath() const = 0;
    virtual const WCHAR* SchemesKeyPath() const = 0;
    virtual const WCHAR* SelectionValueName() const = 0;
    virtual const WCHAR* DefaultValueName() const = 0;
    virtual WCHAR* EditedName() = 0;
    virtual size_t EditedNameLength() const = 0;
    // The longest list entry, terminator included.
    virtual size_t ListNameLength() const = 0;
    // How much of the default value (and of "UserSelSchemeName") is read.
    virtual size_t MainReadLength() const = 0;
    virtual std::u16string DefaultSchemeString() = 0;
    virtual void ParseIntoEdited(const WCHAR* text) = 0;
    // Derives what is sent (ramps, driver units) from the edited settings.
    virtual void DeriveFromEdited() = 0;
    virtual void SendEdited() = 0;
    virtual void EditDefaults() = 0;
    // The text "Save as..." stores under the new name, with the name set.
    virtual std::u16string NewSchemeString(const WCHAR* name) = 0;

    void SetKeyPaths();
    void Load();
    void FillList();

private:
    void CreateControls(HWND hwnd);
    void Paint(HWND hwnd);
    void SchemeChosen();
    void SaveAs();
    void SaveNewScheme(const WCHAR* name);
    void DeleteScheme();
    void Default();
};

// What a variant has as data: its state block and the block's main key
// path, its escape client, and how much of a list entry and of a value of
// the main key it reads.
template <class State, auto MainKey, class Client, size_t ListLength, size_t ReadLength>
class SchemeCtrlOf : public SchemeCtrl {
public:
    SchemeCtrlOf() : client(new (std::nothrow) Client) {}
    ~SchemeCtrlOf() override { delete client; }
    State* Settings() const { return static_cast<State*>(state); }

    Client* client;

protected:
    const WCHAR* MainKeyPath() const override { return Settings()->*MainKey; }
    const WCHAR* SchemesKeyPath() const override { return Settings()->schemesKeyPath; }
    const WCHAR* SelectionValueName() const override { return Settings()->selectionValueName; }
    const WCHAR* DefaultValueName() const override { return Settings()->defaultValueName; }
    WCHAR* EditedName() override { return Settings()->editedName; }
    size_t EditedNameLength() const override { return sizeof(State::editedName) / sizeof(WCHAR); }
    size_t ListNameLength() const override { return ListLength; }
    size_t MainReadLength() const override { return ReadLength; }
};

class GammaSchemeCtrl : public SchemeCtrlOf<GammaState, &GammaState::gammaKeyPath, GammaEscapeClient, 256, 260> {
protected:
    void StartUp() override;
    std::u16string DefaultSchemeString() override;
    void ParseIntoEdited(const WCHAR* text) override;
    void DeriveFromEdited() override;
    void SendEdited() override;
    void EditDefaults() override;
    std::u16string NewSchemeString(const WCHAR* name) override;
};

class OverlaySchemeCtrl
    : public SchemeCtrlOf<OverlayState, &OverlayState::overlayKeyPath, OverlayEscapeClient, 260, 130> {
protected:
    void StartUp() override;
    std::u16string DefaultSchemeString() override;
    void ParseIntoEdited(const WCHAR* text) override;
    void DeriveFromEdited() override;
    void SendEdited() override;
    void EditDefaults() override;
    std::u16string NewSchemeString(const WCHAR* name) override;
};
