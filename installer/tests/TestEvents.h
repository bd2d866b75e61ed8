// The named events by which a test and a test build of the installer or of its payload wait for
// each other, instead of for a time that a loaded machine may not keep.
#pragma once

namespace test_events {

// The slow payload (PAYLOAD_TEST_WAITS) unpacks only once its test has set this.
inline constexpr wchar_t kUnpack[] = L"Local\\TamberlyTestUnpack";
// The held installer sets this with the payload file written and held, and starts the payload
// only once its test has set kStartPayload.
inline constexpr wchar_t kPayloadWritten[] = L"Local\\TamberlyTestPayloadWritten";
inline constexpr wchar_t kStartPayload[] = L"Local\\TamberlyTestStartPayload";

}  // namespace test_events
