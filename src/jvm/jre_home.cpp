/*
 * Defines the runtime home buffer, empty until set, and the entry pointer.
 */
#include "jvm/jre_home.h"

namespace qln {

char JreHome[8192] = "";
void* createJavaVMEntry = nullptr;

}  // namespace qln
