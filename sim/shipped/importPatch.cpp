// Walking a loaded module's import descriptors: the name table says what each entry of the address
// table was bound to.
#include "sim/shipped/importPatch.h"

#include <cstring>
#include <functional>

namespace {

// Calls visit(dll name, function name, address table entry) for every import by name.
void forEachImport(HMODULE module, const std::function<void(const char*, const char*, ULONG_PTR*)>& visit) {
    // A module's handle is the address it is loaded at, and the offsets in its headers count from
    // there, so each is added to base.
    auto* const base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return;
    }
    // The descriptors carry no count; one with a zero Name ends them.
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        const char* dll = reinterpret_cast<const char*>(base + descriptor->Name);
        const DWORD namesAt = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                                  : descriptor->FirstThunk;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
        auto* addresses = reinterpret_cast<ULONG_PTR*>(base + descriptor->FirstThunk);
        // The two tables run in parallel, so both pointers must advance together, also past the
        // entries that are skipped.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal has no name to read.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            visit(dll, reinterpret_cast<const char*>(byName->Name), addresses);
        }
    }
}

}  // namespace

// Only calls that this module makes through its import table are redirected. The replacement must
// match the function's signature and calling convention and stay loaded while the module can call
// it. A result of 0 means no import by that name was found.
int patchImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
    int patched = 0;
    forEachImport(module, [&](const char* importDll, const char* name, ULONG_PTR* entry) {
        // Windows ignores case in DLL names, but exported function names are case-sensitive.
        if (_stricmp(importDll, dll) != 0 || std::strcmp(name, function) != 0) {
            return;
        }
        DWORD oldProtection = 0;
        // The loader may leave the table read-only, so the entry is made writable for the store.
        VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &oldProtection);
        *entry = reinterpret_cast<ULONG_PTR>(replacement);
        // VirtualProtect requires somewhere to put the previous protection, so the same variable
        // serves again.
        VirtualProtect(entry, sizeof *entry, oldProtection, &oldProtection);
        ++patched;
    });
    return patched;
}

std::vector<std::string> importedFunctions(HMODULE module) {
    std::vector<std::string> names;
    forEachImport(module, [&names](const char* dll, const char* name, ULONG_PTR*) {
        names.push_back(std::string(dll) + "!" + name);
    });
    return names;
}
