// Parameters packed into one block, and the memo handle built from that block.
#include "PackedParams.hpp"

#include <algorithm>
#include <cstring>

#include "HostSession.hpp"

namespace Host {

namespace {

// A scalar text value is laid out as this many units, so FieldUnits copies into a field of this
// size and packs what the memo field itself would hold.
constexpr std::size_t StringFieldUnits = 256;

// The tag written after each parameter's fixed fields; it tells Build which value layout follows:
// one double, a counted run of text units, a counted run of doubles, or a counted run of
// zero-terminated text units.
enum class Kind : unsigned char { Number, Text, Numbers, Texts };

// Appends the raw bytes of each value with no alignment or padding, so the constructor and Build
// must put and get the same types in the same order.
class Writer {
public:
    explicit Writer(std::vector<unsigned char>& bytes) : bytes(bytes) {}
    template <typename T> void Put(const T& value) { Put(&value, sizeof value); }
    void Put(const void* data, std::size_t size)
    {
        const auto* from = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), from, from + size);
    }

private:
    std::vector<unsigned char>& bytes;
};

// Walks the block the Writer filled, keeping only a cursor; how far it moves is decided by the
// counts and kind tags read along the way.
class Reader {
public:
    explicit Reader(const unsigned char* at) : at(at) {}
    template <typename T> T Get()
    {
        T value;
        // memcpy rather than a cast because the block has no alignment: a double may start at any
        // byte.
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    const unsigned char* Take(std::size_t size)
    {
        const unsigned char* taken = at;
        at += size;
        return taken;
    }

private:
    const unsigned char* at;
};

// The units a scalar string leaves in its 256-unit field, up to the last one that is not zero
// (the handle is cleared, so the rest reads as zeros either way).
std::vector<GS::UniChar> FieldUnits(const GS::UniString& text)
{
    // Zero-initialised so that the units past the copied text are zero and the scan below stops at
    // the text's last non-zero unit.
    GS::UniChar field[StringFieldUnits] = {};
    text.CopyToField(field, StringFieldUnits);
    // Counting back from 256: for "Room" the field holds 4 units and 252 zeros, so 4 units are
    // packed instead of 256.
    std::size_t used = StringFieldUnits;
    while (used > 0 && field[used - 1] == 0)
        --used;
    return std::vector<GS::UniChar>(field, field + used);
}

void PutUnits(Writer& out, const GS::UniChar* units, std::size_t count)
{
    // The count is in units, not bytes; Build multiplies it by sizeof(GS::UniChar).
    out.Put(UInt32(count));
    out.Put(units, count * sizeof(GS::UniChar));
}

// A handle of `size` cleared bytes holding `data`; nullptr when memory runs out.
GSHandle HandleWith(const unsigned char* data, std::size_t size)
{
    GSHandle handle = BMhAllClear(GSSize(size));
    // With size 0 there is nothing to copy, but an empty array still gets a cleared handle of its
    // own.
    if (handle != nullptr && size > 0)
        std::memcpy(*handle, data, size);
    return handle;
}

} // namespace

PackedParams::PackedParams(const std::vector<Param>& params) : count(UInt32(params.size()))
{
    Writer out(bytes);
    for (const Param& param : params) {
        // Each parameter packs as: name length byte, name bytes, type, isArray, dim1, dim2, kind
        // tag, value. The name is cut to API_NameLen - 1 bytes, so the last byte of the record's
        // name field stays as the zero of the cleared handle.
        const std::size_t nameLength = std::min(param.name.size(), std::size_t(API_NameLen - 1));
        out.Put(static_cast<unsigned char>(nameLength));
        out.Put(param.name.data(), nameLength);
        out.Put(param.type);
        out.Put(param.isArray);
        out.Put(param.dim1);
        out.Put(param.dim2);
        // Only APIParT_CString counts as text; every other type packs its value as a double.
        const bool text = param.type == APIParT_CString;
        if (!param.isArray && !text) {
            out.Put(Kind::Number);
            out.Put(param.number);
        } else if (!param.isArray) {
            out.Put(Kind::Text);
            const std::vector<GS::UniChar> units = FieldUnits(param.text);
            PutUnits(out, units.data(), units.size());
        } else if (!text) {
            out.Put(Kind::Numbers);
            out.Put(UInt32(param.numbers.size()));
            out.Put(param.numbers.data(), param.numbers.size() * sizeof(double));
        } else {
            // As the memo holds them: one after the other, each with its terminating zero.
            std::vector<GS::UniChar> units;
            // Texts {"A", "BC"} give the units A 0 B C 0 and a count of 5.
            for (const GS::UniString& entry : param.texts) {
                units.insert(units.end(), entry.ToUStr(), entry.ToUStr() + entry.GetLength());
                units.push_back(0);
            }
            out.Put(Kind::Texts);
            PutUnits(out, units.data(), units.size());
        }
    }
    // The block grows by appends; the spare capacity is released because a packed block may stay
    // with its stored element until the element changes.
    bytes.shrink_to_fit();
}

API_AddParHandle PackedParams::Build() const
{
    // All records start cleared, so whatever the block does not set, such as the bytes after a
    // copied name or text, reads as zero.
    GSHandle raw = BMhAllClear(GSSize(count * sizeof(API_AddParType)));
    if (raw == nullptr)
        return nullptr;
    auto handle = reinterpret_cast<API_AddParHandle>(raw);
    Reader in(bytes.data());
    // The reads mirror the constructor's writes one for one; the record's index comes from its
    // position i, not from the block.
    for (UInt32 i = 0; i < count; ++i) {
        API_AddParType& record = (*handle)[i];
        const auto nameLength = in.Get<unsigned char>();
        std::memcpy(record.name, in.Take(nameLength), nameLength);
        record.typ = in.Get<API_AddParID>();
        record.typeMod = in.Get<bool>() ? API_ParArray : API_ParSimple;
        record.index = Int16(i);
        record.dim1 = in.Get<Int32>();
        record.dim2 = in.Get<Int32>();
        switch (in.Get<Kind>()) {
        case Kind::Number:
            record.value.real = in.Get<double>();
            break;
        // The stored units, at most 256, are copied into uStr; the rest of the field is still zero
        // from the cleared handle.
        case Kind::Text: {
            const UInt32 units = in.Get<UInt32>();
            std::memcpy(record.value.uStr, in.Take(units * sizeof(GS::UniChar)), units * sizeof(GS::UniChar));
            break;
        }
        case Kind::Numbers: {
            const UInt32 values = in.Get<UInt32>();
            record.value.array = HandleWith(in.Take(values * sizeof(double)), values * sizeof(double));
            break;
        }
        // A text array keeps the packed layout in its own handle: its entries one after another,
        // each ending in a zero unit.
        case Kind::Texts: {
            const UInt32 units = in.Get<UInt32>();
            record.value.array = HandleWith(in.Take(units * sizeof(GS::UniChar)), units * sizeof(GS::UniChar));
            break;
        }
        }
    }
    return handle;
}

} // namespace Host
