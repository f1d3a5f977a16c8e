/* A module planted in the folder where the command runs: if it is ever
 * loaded, it leaves a file named PLANTED-MODULE-RAN in the working folder
 * and looks like a real module, so the command would go on with it. */
#include <stdio.h>

__attribute__((constructor)) static void Ran(void) {
    FILE *f = fopen("PLANTED-MODULE-RAN", "w");
    if (f) fclose(f);
}

static const char kNoRows[72];
const void *Tovrin_Load(void) { return kNoRows; }
void Tovrin_Unload(void) {}
