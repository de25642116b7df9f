#include "jvm/jre_home.h"

char JreHome[8192] = "";
void* createJavaVMEntry = nullptr;
