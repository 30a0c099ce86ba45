[General]
Version=Boomforge v1.0
Comment=Shaker: noise and an 8 kHz band that swell and fade
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,30 442000,30 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=80
Slope=0
Envelope=0,30 800,100 2000,40 5000,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=1
Level=90
F=8000
dF=90
Envelope=0,30 800,100 2000,40 5000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
