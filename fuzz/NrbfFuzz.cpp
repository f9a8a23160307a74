// Feeds arbitrary bytes to the save-file decoder. Besides not crashing, every stream it accepts
// must survive a write and a second read unchanged, and every record view must agree with it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "persistence/Nrbf.h"
#include "persistence/SaveInspect.h"
#include "persistence/SnapshotRecords.h"

namespace {

using namespace coinrig::persistence;

void require(bool condition) {
  if (!condition) std::abort();
}

template <class R>
void checkRecordView(std::span<const std::uint8_t> bytes, const NrbfDecodeResult& generic) {
  const DecodeResult<R> decoded = decodeRecord<R>(bytes);
  if (!generic.ok()) {
    require(decoded.status == DecodeStatus::Error && !decoded.error.empty());
    return;
  }
  if (generic.object->className != R::kClassName) {
    require(decoded.status == DecodeStatus::OtherClass);
    return;
  }
  if (decoded.status != DecodeStatus::Record) {
    require(decoded.status == DecodeStatus::Error && !decoded.error.empty());
    return;
  }
  // Written, read and written again, the bytes are the same. (Records compare only after the
  // first write, which turns members the stream lacked into zeros.)
  const auto written = encodeRecord(*decoded.record);
  const auto again = decodeRecord<R>(written);
  require(again.status == DecodeStatus::Record && encodeRecord(*again.record) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const NrbfDecodeResult decoded = decode(bytes);
  require(decoded.ok() != !decoded.error.empty());
  if (decoded.ok()) {
    const auto written = encode(*decoded.object);
    const NrbfDecodeResult reread = decode(written);
    // Compared as bytes: a NaN member is equal to itself only bit for bit.
    require(reread.ok() && encode(*reread.object) == written);
  }
  forEachRecordType(
      [&](auto type) { checkRecordView<typename decltype(type)::type>(bytes, decoded); });
  const auto described = describeSaveFile(bytes);
  require(described.contains("error") != decoded.ok());
  return 0;
}
