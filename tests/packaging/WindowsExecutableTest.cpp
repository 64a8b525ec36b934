// SPDX-License-Identifier: MIT
// Reads a built program back through the Windows API, as Explorer and the loader see it: the
// icon MAINICON with its 16 images, the manifest, the version record and the subsystem. The
// window (quorvane.exe) is a GUI program with the themed common controls; the command-line
// program (quorvane-cli.exe, "console" after its path) is a console program whose code page is
// UTF-8.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The executable under test and whether it is the console program, from the command line.
std::wstring gExecutable;
bool gConsole = false;

// The file name of the executable under test, as its version record must name it.
std::wstring FileName()
{
    const size_t slash = gExecutable.find_last_of(L"\\/");
    return slash == std::wstring::npos ? gExecutable : gExecutable.substr(slash + 1);
}

// An icon directory in a group-icon resource (the layout of GRPICONDIR, which no header has).
#pragma pack(push, 2)
struct TGroupIconEntry {
    BYTE Width;
    BYTE Height;
    BYTE ColourCount;
    BYTE Reserved;
    WORD Planes;
    WORD BitCount;
    DWORD BytesInRes;
    WORD Id;
};
struct TGroupIconHeader {
    WORD Reserved;
    WORD Type;
    WORD Count;
};
#pragma pack(pop)

class TModule {
public:
    explicit TModule(const std::wstring &path)
        : module_(LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {}
    ~TModule()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    TModule(const TModule &) = delete;
    TModule &operator=(const TModule &) = delete;
    TModule(TModule &&) = delete;
    TModule &operator=(TModule &&) = delete;

    [[nodiscard]] HMODULE Get() const { return module_; }

    // The bytes of one resource; empty when it does not exist.
    [[nodiscard]] std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC info = FindResourceW(module_, name, type);
        if (info == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(module_, info);
        const auto *bytes = static_cast<const BYTE *>(LockResource(loaded));
        const DWORD size = SizeofResource(module_, info);
        if (bytes == nullptr) {
            return {};
        }
        return {bytes, bytes + size};
    }

private:
    HMODULE module_;
};

LPCWSTR IntResource(WORD id)
{
    // MAKEINTRESOURCEW, without its C cast.
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}

TEST(WindowsExecutable, IconHasSixteenImagesFrom16To256)
{
    const TModule exe(gExecutable);
    ASSERT_NE(exe.Get(), nullptr) << "cannot open the executable, error " << GetLastError();
    const std::vector<BYTE> group = exe.Resource(IntResource(14) /* RT_GROUP_ICON */, L"MAINICON");
    ASSERT_GE(group.size(), sizeof(TGroupIconHeader));
    TGroupIconHeader header{};
    std::memcpy(&header, group.data(), sizeof header);
    EXPECT_EQ(header.Type, 1); // an icon, not a cursor
    ASSERT_EQ(header.Count, 16);
    ASSERT_EQ(group.size(), sizeof header + header.Count * sizeof(TGroupIconEntry));

    std::vector<int> sides;
    for (WORD i = 0; i < header.Count; ++i) {
        TGroupIconEntry entry{};
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        // 0 stands for 256.
        sides.push_back(entry.Width == 0 ? 256 : entry.Width);
        EXPECT_EQ(entry.Width, entry.Height) << "image " << i;
        EXPECT_EQ(entry.BitCount, 32) << "image " << i;
        // Each image the directory names is there, with the size it claims.
        const std::vector<BYTE> image =
            exe.Resource(IntResource(3) /* RT_ICON */, IntResource(entry.Id));
        EXPECT_EQ(image.size(), entry.BytesInRes) << "image " << i;
    }
    EXPECT_EQ(sides.front(), 16);
    EXPECT_EQ(sides.back(), 256);
    for (size_t i = 1; i < sides.size(); ++i) {
        EXPECT_LT(sides[i - 1], sides[i]) << "images out of order at " << i;
    }

    // The shell takes the first icon of the file: it must be this one.
    HICON icon = ExtractIconW(GetModuleHandleW(nullptr), gExecutable.c_str(), 0);
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) {
        DestroyIcon(icon);
    }
}

TEST(WindowsExecutable, ManifestRunsAsInvoker)
{
    const TModule exe(gExecutable);
    ASSERT_NE(exe.Get(), nullptr);
    const std::vector<BYTE> bytes = exe.Resource(IntResource(24) /* RT_MANIFEST */, IntResource(1));
    ASSERT_FALSE(bytes.empty()) << "no manifest as resource 1";
    const std::string manifest(bytes.begin(), bytes.end());
    std::vector<const char *> needles = {
        "level=\"asInvoker\"", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" /* Windows 7 */,
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}" /* Vista */,
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" /* Windows 10 and 11 */};
    if (gConsole) {
        needles.push_back(">UTF-8</activeCodePage>");
    } else {
        needles.push_back("Microsoft.Windows.Common-Controls");
        needles.push_back("version=\"6.0.0.0\"");
    }
    for (const char *needle : needles) {
        EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
    }
    // A second manifest (the linker's own) would make the loader pick one of the two.
    EXPECT_TRUE(exe.Resource(IntResource(24), IntResource(2)).empty());
}

TEST(WindowsExecutable, VersionRecordIsTheProjectVersion)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(gExecutable.c_str(), &ignored);
    ASSERT_GT(size, 0U) << "no version record, error " << GetLastError();
    std::vector<BYTE> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(gExecutable.c_str(), 0, size, record.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(
        VerQueryValueW(record.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize));
    ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDU);
    const auto version = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
    };
    EXPECT_EQ(version(fixed->dwFileVersionMS, fixed->dwFileVersionLS), QUORVANE_VERSION_DOTS);
    EXPECT_EQ(version(fixed->dwProductVersionMS, fixed->dwProductVersionLS), QUORVANE_VERSION_DOTS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const std::string dots = QUORVANE_VERSION_DOTS;
    const std::wstring projectVersion(dots.begin(), dots.end());
    for (const auto &[key, expected] :
         {std::pair{L"\\StringFileInfo\\040904B0\\FileVersion", projectVersion},
          std::pair{L"\\StringFileInfo\\040904B0\\ProductVersion", projectVersion},
          std::pair{L"\\StringFileInfo\\040904B0\\OriginalFilename", FileName()}}) {
        wchar_t *text = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(record.data(), key, reinterpret_cast<void **>(&text), &length))
            << "missing string";
        EXPECT_EQ(std::wstring(text), expected);
    }
}

TEST(WindowsExecutable, SubsystemIsGuiOrConsole)
{
    // The PE headers, read as the loader reads them.
    const HANDLE file = CreateFileW(gExecutable.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<BYTE> head(4096);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(ok);
    head.resize(read);

    IMAGE_DOS_HEADER dos{};
    ASSERT_GE(head.size(), sizeof dos);
    std::memcpy(&dos, head.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_NT_HEADERS64 nt{};
    ASSERT_LE(static_cast<size_t>(dos.e_lfanew) + sizeof nt, head.size());
    std::memcpy(&nt, head.data() + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(nt.OptionalHeader.Subsystem,
              gConsole ? IMAGE_SUBSYSTEM_WINDOWS_CUI : IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "console")) {
        std::fputs("usage: test_windows_executable PATH\\quorvane.exe\n"
                   "       test_windows_executable PATH\\quorvane-cli.exe console\n",
                   stderr);
        return 2;
    }
    gConsole = argc == 3;
    const std::string path = argv[1];
    gExecutable.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}
