// SPDX-License-Identifier: MIT

#include "platform/versioninfo.h"

#include "platform/win/winapi.h"

#include <algorithm>
#include <vector>

namespace rz {

namespace {
// The full path of the running program, however long.
std::vector<wchar_t> ownProgramPath()
{
    // The buffer starts at MAX_PATH (260) and doubles. A 300-character path is truncated at 260
    // and fits at 520.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        // Zero means the call failed; the empty vector tells the caller.
        if (length == 0)
            return {};
        // A length equal to the buffer's size means truncation, so only a shorter length shows a
        // whole path.
        if (length < path.size())
            return path;
        path.resize(path.size() * 2);
    }
}

// One language and code page of the version information, as the Translation entry lists them.
struct LanguageAndCodePage
{
    WORD language;
    WORD codePage;
};
} // namespace

std::optional<QString> programVersionInfo(const QString &entry)
{
    const std::vector<wchar_t> path = ownProgramPath();
    if (path.empty())
        return std::nullopt;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.data(), &ignored);
    // Size 0 means there is no version resource or the query failed.
    if (size == 0)
        return std::nullopt;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoW(path.data(), 0, size, block.data()))
        return std::nullopt;

    void *translations = nullptr;
    UINT translationsBytes = 0;
    // Translation holds 4-byte language and code-page pairs; fewer bytes than one pair means there
    // are none.
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations,
                          &translationsBytes) ||
        translationsBytes < sizeof(LanguageAndCodePage))
        return std::nullopt;
    const auto *first = static_cast<const LanguageAndCodePage *>(translations);
    // Only the first pair is used. Language 0x0409 with code page 0x04b0 and the entry FileVersion
    // gives \StringFileInfo\040904b0\FileVersion, in lowercase zero-padded hex.
    const QString subBlock = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                                 .arg(first->language, 4, 16, QLatin1Char('0'))
                                 .arg(first->codePage, 4, 16, QLatin1Char('0'))
                                 .arg(entry);
    const std::wstring query = subBlock.toStdWString();
    void *value = nullptr;
    UINT valueChars = 0;
    // An empty value counts as no value.
    if (!::VerQueryValueW(block.data(), query.c_str(), &value, &valueChars) || valueChars == 0)
        return std::nullopt;
    // The length counts the closing null where there is one.
    const auto *text = static_cast<const wchar_t *>(value);
    // The text stops at the first null: a length of 6 for "1.2.3" plus its null gives 5
    // characters.
    const wchar_t *end = std::find(text, text + valueChars, L'\0');
    return QString::fromWCharArray(text, int(end - text));
}

} // namespace rz
