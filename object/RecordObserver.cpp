/*
 * Pairs the report of entering a record with one of leaving it: finish gives the outcome, and the
 * destructor reports a failure if finish was not reached.
 */
#include "object/RecordObserver.h"

#include "object/Stream.h"

namespace norvo::core {

RecordWatch::RecordWatch(RecordObserver* observer, const stream::Stream& stream) : mObserver(observer) {
    if (mObserver != nullptr) {
        mInfo.mOffset = stream.tell();
        mObserver->recordEntered(mInfo.mOffset);
    }
}

RecordWatch::~RecordWatch() {
    if (mObserver != nullptr && !mFinished) {
        mInfo.mOutcome = RecordOutcome::FAILED;
        mObserver->recordLeft(mInfo);
    }
}

void RecordWatch::finish(RecordOutcome outcome, const Serializable* object, std::int64_t position) {
    // Keeps the destructor silent; a second finish would report again.
    mFinished = true;
    if (mObserver != nullptr) {
        mInfo.mOutcome = outcome;
        mInfo.mObject = object;
        mInfo.mPosition = position;
        mObserver->recordLeft(mInfo);
    }
}

} // namespace norvo::core
