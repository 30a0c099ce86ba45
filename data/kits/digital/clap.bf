[General]
Version=Boomforge v1.0
Comment=Clap: noise and a 1.3 kHz band, three quick peaks
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,10 442000,10 442000,0 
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
Level=104
Slope=30
Envelope=0,100 250,10 380,100 630,10 760,100 1010,10 1140,100 2000,40 5000,12 10000,0 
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
On=1
Level=110
F=1300
dF=70
Envelope=0,100 250,10 380,100 630,10 760,100 1010,10 1140,100 2400,35 9000,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
