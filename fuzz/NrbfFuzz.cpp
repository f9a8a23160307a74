// Feeds arbitrary bytes to the save-file decoder. Besides not crashing, every stream it accepts
// must survive a write and a second read unchanged, and the record reader (which reads straight
// into a record) must agree with the object reader: the same reason for every unsound stream,
// and for a sound one the record exactly when the object is that record, with the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nrbf/Nrbf.h"
#include "nrbf/SaveInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace {

using namespace coinrig::persistence;

void require(bool condition) {
  if (!condition) std::abort();
}

// The object's members in the record's order, if the object is that record: its class, and
// every member of the record with its type and no other.
template <class R>
std::optional<NrbfObject> asRecordObject(const NrbfObject& object) {
  if (object.className != R::kClassName || object.members.size() != memberCount<R>()) return {};
  NrbfObject ordered{object.className, {}};
  bool found = true;
  auto take = [&](std::string_view name, auto pointer) {
    const NrbfMemberType expected = fieldType(pointer);
    for (const NrbfMember& member : object.members) {
      if (member.name == name && memberType(member.value) == expected) {
        ordered.members.push_back(member);
        return;
      }
    }
    found = false;
  };
  R::members(take);
  if (!found) return {};
  return ordered;
}

template <class R>
void checkRecordView(std::span<const std::uint8_t> bytes, const NrbfDecodeResult& generic) {
  const DecodeResult<R> decoded = decodeRecord<R>(bytes);
  if (!generic.ok()) {
    require(decoded.status == DecodeStatus::Error && decoded.error == generic.error);
    return;
  }
  const std::optional<NrbfObject> expected = asRecordObject<R>(*generic.object);
  if (!expected) {
    require(decoded.status == DecodeStatus::Error && !decoded.error.empty());
    return;
  }
  require(decoded.status == DecodeStatus::Record && decoded.notice == generic.notice);
  // Compared as bytes: a NaN member is equal to itself only bit for bit.
  const auto written = encodeRecord(*decoded.record);
  require(written == encode(*expected));
  const auto again = decodeRecord<R>(written);
  require(again.status == DecodeStatus::Record && again.notice.empty() &&
          encodeRecord(*again.record) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const NrbfDecodeResult decoded = decode(bytes);
  require(decoded.ok() != !decoded.error.empty());
  if (decoded.ok()) {
    const auto written = encode(*decoded.object);
    const NrbfDecodeResult reread = decode(written);
    // What the writer makes reads without a note.
    require(reread.ok() && reread.notice.empty() && encode(*reread.object) == written);
  }
  forEachRecordType(
      [&](auto type) { checkRecordView<typename decltype(type)::type>(bytes, decoded); });
  const auto described = describeSaveFile(bytes);
  require(described.contains("error") != decoded.ok());
  require(described.contains("note") == !decoded.notice.empty());
  return 0;
}
