/*
 * Makes the observer calls for RecordWatch, completing the record's info before handing it over.
 */
#include "object/RecordObserver.h"

#include "object/Stream.h"

namespace norvo::core {

void RecordWatch::entered(const stream::Stream& stream) {
    mInfo.mOffset = stream.tell();
    mObserver->recordEntered(mInfo.mOffset);
}

// Runs from the destructor while an exception passes; the info keeps the fields filled in so far.
void RecordWatch::failed() noexcept {
    mInfo.mOutcome = RecordOutcome::FAILED;
    mObserver->recordLeft(mInfo);
}

void RecordWatch::left(RecordOutcome outcome, const Serializable* object, std::int64_t position) {
    mInfo.mOutcome = outcome;
    mInfo.mObject = object;
    mInfo.mPosition = position;
    mObserver->recordLeft(mInfo);
}

} // namespace norvo::core
