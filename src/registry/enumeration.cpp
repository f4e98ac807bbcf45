#include "registry/enumeration.h"

#include <algorithm>

#include "registry/reg_api.h"

namespace reg {
namespace {

// Names shorter than this are read without growing; most are.
constexpr DWORD kFirstNameChars = 255;
// The data room a value reader starts with.
constexpr DWORD kFirstDataBytes = 1024;

// A name buffer of `chars` characters and its terminator, within the limit.
void GrowName(std::vector<wchar_t>& name, DWORD chars, DWORD limit) {
    size_t wanted = static_cast<size_t>(std::min(chars, limit)) + 1;
    if (name.size() < wanted) name.resize(wanted);
}

}  // namespace

ValueReader::ValueReader(const EnumOptions& options) : options_(options) {
    GrowName(name_, kFirstNameChars, options_.nameChars);
    // Never empty: a null buffer would make the system report the size without the data.
    data_.resize(options_.data ? (std::min(kFirstDataBytes, options_.dataBytes) + 1) / 2 + 1 : 1);
}

void ValueReader::Reserve(DWORD nameChars, DWORD dataBytes) {
    GrowName(name_, nameChars, options_.nameChars);
    if (!options_.data) return;
    size_t units = (static_cast<size_t>(std::min(dataBytes, options_.dataBytes)) + 1) / 2;
    if (data_.size() < units) data_.resize(units);
}

LONG ValueReader::Read(HKEY key, DWORD index) {
    Api& api = Calls();
    for (int tries = 1;; ++tries) {
        DWORD nameLength = static_cast<DWORD>(name_.size()), type = 0;
        const DWORD capacity = static_cast<DWORD>(std::min<size_t>(data_.size() * 2, 0xFFFFFFFEu));
        DWORD size = options_.data ? capacity : 0;
        BYTE* data = options_.data ? reinterpret_cast<BYTE*>(data_.data()) : nullptr;
        LONG rc = api.EnumValue(key, index, name_.data(), &nameLength, nullptr, &type, data, &size);
        if (rc == ERROR_SUCCESS) {
            if (options_.data && size > options_.dataBytes) return ERROR_MORE_DATA;
            item_.name = std::wstring_view(name_.data(), nameLength);
            item_.type = type;
            item_.size = size;
            item_.data = data;
            item_.text = options_.data ? data_.data() : nullptr;
            return ERROR_SUCCESS;
        }
        if (rc != ERROR_MORE_DATA || tries >= kReadTries) return rc;
        // The system does not say whether the name or the data did not fit: a name below its
        // limit grows to it at once, data to the size reported or else to twice its room.
        bool grown = false;
        if (name_.size() <= options_.nameChars) {
            GrowName(name_, options_.nameChars, options_.nameChars);
            grown = true;
        }
        if (options_.data && capacity < options_.dataBytes) {
            const DWORD doubled = static_cast<DWORD>(std::min<ULONGLONG>(2ull * capacity, options_.dataBytes));
            if (size > capacity && size <= options_.dataBytes) {
                Reserve(0, std::max(size, doubled));
                grown = true;
            } else if (!grown && size <= capacity) {
                Reserve(0, doubled);
                grown = true;
            }
        }
        if (!grown) return ERROR_MORE_DATA;
    }
}

SubkeyReader::SubkeyReader(const EnumOptions& options) : options_(options) {
    GrowName(name_, kFirstNameChars, options_.nameChars);
}

void SubkeyReader::Reserve(DWORD nameChars) { GrowName(name_, nameChars, options_.nameChars); }

LONG SubkeyReader::Read(HKEY key, DWORD index) {
    Api& api = Calls();
    for (int tries = 1;; ++tries) {
        DWORD length = static_cast<DWORD>(name_.size());
        LONG rc = api.EnumKeyEx(key, index, name_.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) {
            item_.name = std::wstring_view(name_.data(), length);
            return ERROR_SUCCESS;
        }
        if (rc != ERROR_MORE_DATA || tries >= kReadTries || name_.size() > options_.nameChars) return rc;
        GrowName(name_, options_.nameChars, options_.nameChars);
    }
}

}  // namespace reg
