// The chosen runtime: set by LoadDLL, read by expansion, Pack200 and JVM creation.
#pragma once

namespace qln {

extern char JreHome[8192];       // directory of java.exe followed by "..", "" until chosen
extern void* createJavaVMEntry;  // JNI_CreateJavaVM of the loaded jvm.dll

}  // namespace qln
