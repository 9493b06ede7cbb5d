/*
 * Counts passed-over instances, keeping the first one's line and text, and turns them into one
 * warning line; both report overloads write nothing when the count is 0.
 */
#include "control/passed_over.h"

#include "control/log.h"

PassedOver::PassedOver(const char* source, const char* one, const char* many) : source_(source), one_(one), many_(many) {}

void PassedOver::note(long line, std::string_view text) {
    // The post-increment counts every call, but only the first call reaches the assignments below.
    if (count_++ > 0) return;
    firstLine_ = line;
    firstText_.assign(text);
}

std::string PassedOver::warning() const {
    if (count_ == 0) return {};
    std::string w = "Warning, " + source_ + ": ";
    w += count_ == 1 ? one_ : std::to_string(count_) + " " + many_;
    if (firstLine_ > 0) w += (count_ == 1 ? ", on line " : ", the first on line ") + std::to_string(firstLine_);
    if (!firstText_.empty()) w += (firstLine_ > 0 ? ": " : ", the first: ") + firstText_;
    return w + "\n";
}

void PassedOver::report() const {
    if (count_ > 0) logf("%s", warning().c_str());
}

void PassedOver::report(Log& log) const {
    if (count_ > 0) log.write(warning().c_str());
}
