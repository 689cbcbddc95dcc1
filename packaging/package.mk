# Debian package targets, included by the Makefile (which gives BUILD_DIR and the build target).
#   make package       builds the programs and the .deb in $(BUILD_DIR) (CPack, dependencies from dpkg-shlibdeps)
#   make test-package  builds the package, validates the desktop file and the metainfo, lists the package and, as
#                      root, installs it with apt-get, runs the installed programs, opens a file through the desktop
#                      file and removes the package again

.PHONY: package test-package

package: build
	rm -f $(BUILD_DIR)/tonaro_*.deb
	cd $(BUILD_DIR) && cpack -G DEB

test-package: package
	packaging/check-package.sh $(BUILD_DIR)
