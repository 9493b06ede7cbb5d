/*
 * Enters the program by passing control and the exit status to quirdMain.
 */
#include "run/driver.h"

int main() { return quirdMain(); }
