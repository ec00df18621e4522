# The Debian packages (deb) and the clean-room build of the source package
# (deb-source, sbuild, autopkgtest). Included by the top Makefile, whose
# variables and install_missing it uses.

DEB_BUILD      ?= build-deb
# Debian's packaging tools; the package's own build dependencies are listed
# in debian/control, and `make deb` installs those that are missing.
DEB_PACKAGES  := dpkg-dev devscripts debhelper lintian
LINTIAN_STRICT := lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic
# The clean-room build: sbuild and mmdebstrap (unshare mode, which needs
# uidmap and subordinate ids), the upstream tarball made by git, autopkgtest.
SBUILD_PACKAGES := $(DEB_PACKAGES) git xz-utils sbuild mmdebstrap uidmap autopkgtest

.PHONY: deb deps-deb deb-source sbuild autopkgtest deps-sbuild

deps-deb:
	$(call install_missing,$(DEB_PACKAGES))

# The Debian packages, built from a copy of the tree in DEB_BUILD (so that
# nothing is written beside the checkout, and no build folder goes in), with
# its build dependencies installed first; then lintian, which fails the
# target on any tag not overridden, down to pedantic. The .deb files are left in DEB_BUILD.
# DEB_BUILD_OPTIONS=nocheck skips the tests.
deb: deps-deb
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/quorrel-$(VERSION)
	tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=./tmp --exclude=./debian/.debhelper . | \
	  tar -x -C $(DEB_BUILD)/quorrel-$(VERSION)
	cd $(DEB_BUILD)/quorrel-$(VERSION) && { dpkg-checkbuilddeps 2>/dev/null || \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends ./; }
	cd $(DEB_BUILD)/quorrel-$(VERSION) && dpkg-buildpackage -us -uc -b -j$(JOBS)
	$(LINTIAN_STRICT) $(DEB_BUILD)/quorrel_$(VERSION)-*.changes
	@ls $(DEB_BUILD)/*.deb

# The release tarball (dist): git archive of the annotated tag v$(VERSION)
# when there is one, so that a version has one tarball, whoever makes it and
# whenever; else of HEAD, which it says. debian/ is not in it.
DIST_DIR       ?= build-dist
DIST_TAG        = v$(VERSION)
DIST_TARBALL    = $(DIST_DIR)/quorrel-$(VERSION).tar.xz

.PHONY: dist
dist:
	@git rev-parse -q --verify HEAD >/dev/null || { echo "dist packs a commit: it needs a git checkout"; exit 1; }
	@mkdir -p $(DIST_DIR)
	@if git rev-parse -q --verify 'refs/tags/$(DIST_TAG)^{tag}' >/dev/null; then \
	  ref=$(DIST_TAG); echo "The release tarball of $(DIST_TAG) ($$(git rev-parse --short '$(DIST_TAG)^{commit}'))"; \
	else \
	  ref=HEAD; echo "No annotated tag $(DIST_TAG): the tarball is made from HEAD ($$(git rev-parse --short HEAD)), not from a release"; \
	fi; \
	git -c tar.umask=0022 archive --format=tar --prefix=quorrel-$(VERSION)/ $$ref -- . ':(exclude)debian' | \
	  xz -6 -T1 > $(DIST_TARBALL).part && mv $(DIST_TARBALL).part $(DIST_TARBALL)
	cd $(DIST_DIR) && sha256sum quorrel-$(VERSION).tar.xz | tee quorrel-$(VERSION).tar.xz.sha256

# The clean-room build, in SBUILD_DIR. deb-source: the source package, of the
# release tarball (make dist) as its upstream tarball and the committed
# debian/, checked by lintian; made again only when the tree or the commit
# changed. sbuild: that source package built by sbuild in a minimal DEB_DIST
# chroot that mmdebstrap makes from Debian's mirror (unshare mode: no root
# needed; inside, the build runs as the chroot's user sbuild, not root, even
# when sbuild is started by root), with every test run (CI=true: a test that
# cannot start what it needs fails; a test left out fails the target too),
# then lintian on the binaries. The packages land in SBUILD_DIR/out/DEB_DIST,
# so that two suites can be built at once (after one make deb-source).
# SBUILD_PROFILES=pkg.quorrel.nowayland (or nocheck) builds with those
# profiles, which may leave tests out; SBUILD_OPTIONS are more options for
# sbuild. The chroot tarball is made once in SBUILD_DIR/chroot and kept until
# make clean.
# autopkgtest: debian/tests against the packages sbuild left, in a fresh
# chroot unpacked from the same tarball; they are built first only when they
# are missing or older than the source package. All three fail on any
# lintian tag not overridden, down to pedantic.
SBUILD_DIR     ?= build-sbuild
SBUILD_PROFILES ?=
SBUILD_OPTIONS ?=
DEB_DIST       ?= bookworm
# The suites that move every day (unstable, experimental) have no -updates or
# -security beside them, and their Release files are valid for a week only: a
# mirror that has not synced since has an expired one, which apt refuses
# unless told not to check. A stable suite keeps both and the check.
DEB_ROLLING     = $(filter sid unstable experimental rc-buggy,$(DEB_DIST))
# The mirrors are those this machine's apt already uses for DEB_DIST and its
# security updates; for a suite the machine does not use, the mirror of its own
# release (Debian's mirrors carry every suite).
apt_site        = $(shell apt-get indextargets --format '$$(SITE)' 'Identifier: Packages' 'Release: $(1)' 2>/dev/null | head -n1)
DEB_HOST_DIST   = $(shell . /etc/os-release 2>/dev/null && echo $$VERSION_CODENAME)
DEB_MIRROR     ?= $(or $(call apt_site,$(DEB_DIST)),$(call apt_site,$(DEB_HOST_DIST)))
DEB_SECURITY   ?= $(if $(DEB_ROLLING),,$(call apt_site,$(DEB_DIST)-security))
DEB_SOURCES     = "deb $(DEB_MIRROR) $(DEB_DIST) main" \
                  $(if $(DEB_ROLLING),,"deb $(DEB_MIRROR) $(DEB_DIST)-updates main" "deb $(DEB_SECURITY) $(DEB_DIST)-security main")
DEB_APTOPTS     = $(if $(DEB_ROLLING),--aptopt='Acquire::Check-Valid-Until "false"')
DEB_ARCH        = $(shell dpkg --print-architecture)
# The version of the changelog's first entry, read without dpkg-dev (which
# deps-sbuild may not have installed yet when the file names are made).
DEB_VERSION     = $(shell awk -F '[()]' 'NR == 1 { print $$2 }' debian/changelog)
# The .changes file names the changelog's distribution; the chroot is DEB_DIST.
DEB_CHANGES_DIST = $(shell dpkg-parsechangelog -S Distribution)
SBUILD_CHROOT  ?= $(SBUILD_DIR)/chroot/$(DEB_DIST)-$(DEB_ARCH).tar

# unshare mode maps the chroot's users onto subordinate ids of the user who
# builds; a user without any gets a range after every range already given.
deps-sbuild:
	$(call install_missing,$(SBUILD_PACKAGES))
	@user=$$(id -un); \
	if ! grep -qs "^$$user:" /etc/subuid || ! grep -qs "^$$user:" /etc/subgid; then \
	  first=$$(cat /etc/subuid /etc/subgid 2>/dev/null | awk -F: 'BEGIN { n = 100000 } $$2 + $$3 > n { n = $$2 + $$3 } END { print n }'); \
	  echo "Giving $$user the subordinate ids $$first-$$((first + 65535))"; \
	  $(SUDO) usermod --add-subuids $$first-$$((first + 65535)) --add-subgids $$first-$$((first + 65535)) $$user; \
	fi

$(SBUILD_CHROOT): | deps-sbuild
	@[ -n "$(DEB_MIRROR)" ] && { [ -n "$(DEB_ROLLING)" ] || [ -n "$(DEB_SECURITY)" ]; } || \
	  { echo "No apt source of this machine serves $(DEB_DIST)$(if $(DEB_ROLLING),, and $(DEB_DIST)-security): set DEB_MIRROR$(if $(DEB_ROLLING),, and DEB_SECURITY)"; exit 1; }
	mkdir -p $(dir $@)
	mmdebstrap --mode=unshare --variant=buildd --arch=$(DEB_ARCH) $(DEB_APTOPTS) $(DEB_DIST) $@.part.tar \
	  $(DEB_SOURCES)
	mv $@.part.tar $@

# What the source package is made of: every committed file, and the commit
# itself (HEAD's reflog moves with every commit and checkout).
DEB_TREE        = $(wildcard $(shell git ls-files 2>/dev/null) $(shell git rev-parse --git-path logs/HEAD 2>/dev/null))
SBUILD_DSC      = $(SBUILD_DIR)/src/quorrel_$(DEB_VERSION).dsc
SBUILD_OUT      = $(SBUILD_DIR)/out/$(DEB_DIST)
# Left by a build whose every check passed.
SBUILD_DONE     = $(SBUILD_OUT)/.built

deb-source: $(SBUILD_DSC)
$(SBUILD_DSC): $(DEB_TREE) | deps-sbuild
	@git rev-parse -q --verify HEAD >/dev/null || { echo "deb-source packs the committed tree: it needs a git checkout"; exit 1; }
	@git diff --quiet HEAD || echo "Note: the source package is made of what is committed; uncommitted changes are not in it"
	$(MAKE) --no-print-directory dist
	rm -rf $(SBUILD_DIR)/src
	mkdir -p $(SBUILD_DIR)/src
	cp $(DIST_TARBALL) $(SBUILD_DIR)/src/quorrel_$(VERSION).orig.tar.xz
	tar -xf $(SBUILD_DIR)/src/quorrel_$(VERSION).orig.tar.xz -C $(SBUILD_DIR)/src
	git archive --format=tar HEAD debian | tar -x -C $(SBUILD_DIR)/src/quorrel-$(VERSION)
	cd $(SBUILD_DIR)/src && dpkg-source -b quorrel-$(VERSION)
	$(LINTIAN_STRICT) $@

# The build, its log read for what it ran and who ran it, then lintian.
define sbuild_run
	rm -rf $(SBUILD_OUT)
	mkdir -p $(SBUILD_OUT)
	printf '%s\n' "\$$build_environment = { 'CI' => 'true' };" "\$$build_user = 'sbuild';" '1;' > $(SBUILD_OUT).sbuildrc
	cd $(SBUILD_OUT) && SBUILD_CONFIG=$(abspath $(SBUILD_OUT)).sbuildrc \
	  sbuild --chroot-mode=unshare --chroot=$(abspath $(SBUILD_CHROOT)) \
	    --dist=$(DEB_CHANGES_DIST) \
	    --no-source --no-run-lintian --no-run-piuparts --no-run-autopkgtest \
	    --jobs=$(JOBS) $(if $(SBUILD_PROFILES),--profiles=$(SBUILD_PROFILES)) $(SBUILD_OPTIONS) \
	    $(abspath $(SBUILD_DSC))
	@log=$$(ls $(SBUILD_OUT)/quorrel_$(DEB_VERSION)_$(DEB_ARCH)-*.build | head -n 1); \
	grep -E '^Building as the user .* \(uid [0-9]+\)$$' "$$log"; \
	grep -qE '^Building as the user .* \(uid [1-9][0-9]*\)$$' "$$log" || \
	  { echo "the package was not built by an ordinary user inside the chroot"; exit 1; }; \
	grep -E '[0-9]+% tests passed' "$$log" || \
	  { echo "the build ran no tests"; case ",$(SBUILD_PROFILES)," in *,nocheck,*) ;; *) exit 1 ;; esac; }; \
	if grep -q 'The following tests did not run' "$$log"; then \
	  sed -n '/The following tests did not run/,/^$$/p' "$$log"; echo "tests were left out of the build"; exit 1; \
	fi
	$(LINTIAN_STRICT) $(SBUILD_OUT)/quorrel_$(DEB_VERSION)_$(DEB_ARCH).changes
	@ls $(SBUILD_OUT)/*.deb
	touch $(SBUILD_DONE)
endef

sbuild: $(SBUILD_DSC) $(SBUILD_CHROOT)
	$(sbuild_run)

$(SBUILD_DONE): $(SBUILD_DSC) $(SBUILD_CHROOT)
	$(sbuild_run)

autopkgtest: $(SBUILD_DONE)
	rm -rf $(SBUILD_DIR)/autopkgtest/$(DEB_DIST)
	autopkgtest --apt-upgrade --output-dir=$(SBUILD_DIR)/autopkgtest/$(DEB_DIST) $(SBUILD_DSC) \
	  $(SBUILD_OUT)/*.deb -- unshare --tarball=$(abspath $(SBUILD_CHROOT))
